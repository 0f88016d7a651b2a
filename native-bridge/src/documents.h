#pragma once
// The core's JSON documents. Each record type has exactly one writer; keys are written in
// their fixed order and absent optionals as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame_extras.h"
#include "json_writer.h"
#include "plotmere/map/layout.h"
#include "plotmere/scan/node.h"
#include "session_state.h"

namespace plotmere::bridge {

// {"trail":[…],"name":…,"path":…,"size":…,"folder":…,"complete":…}
// The name is the last component of `path`, or the whole path when it has none.
void write_entry(JsonWriter& json, scan::Node node, const map::Trail& trail, std::string_view path,
                 bool apparent);

// The JSON literal null as a document.
OutputBuffer null_document();

// {"running":…,"revision":…,"entries":…,"message":…}
OutputBuffer status_json(bool running, std::uint64_t revision, std::uint64_t entries,
                         std::string_view message);

// {"job":"scan"|"open"|"export"|null,"running":…,"outcome":"succeeded"|"failed"|"cancelled"|null,
//  "target":…}: the current or last job, how it ended (null while it runs and before the
// first), and the file an open or export works on ("" for a scan).
OutputBuffer job_json(JobKind job, bool running, JobOutcome outcome, std::string_view target);

// {"kind":"scan"|"file"|"stream","name":…,"timestamp":…,"program":…,"root_path":…}: where the
// snapshot came from. `source` null: a scan of the disk (name "", timestamp null, program "").
OutputBuffer source_json(const SnapshotSource* source, std::string_view root_path);

// The frame of the folder `view` reaches from `root`, laid out in (0, 0, width, height).
// With no root, or a view that does not resolve, the empty frame. `extras` adds the keys of
// the frame's options; its index must be `root`'s.
OutputBuffer frame_json(std::optional<scan::Node> root, const map::Trail& view,
                        const std::optional<map::Trail>& selection, bool apparent, float width, float height,
                        float header_height, const FrameExtras* extras = nullptr);

// The action target of the entry `trail` reaches, or the text null when it does not resolve,
// a path along it is not valid UTF-8, or the entry's path is PATH_MAX bytes or longer.
OutputBuffer action_target_json(scan::Node root, const map::Trail& trail, std::uint64_t revision,
                                bool apparent);

}  // namespace plotmere::bridge
