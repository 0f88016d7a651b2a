#pragma once
// The documents of the history folder, which need no session: the remembered scans of a root,
// what the folder holds, and what forgetting removed.

#include <string>

#include "output_buffer.h"

namespace plotmere::bridge {

// {"records":[{"path","timestamp","root_path","bytes"}…],"issues":[…],"refused"}
OutputBuffer history_list_json(const std::string& dir, const std::string& root);
// {"bytes","records","roots","issues":[…],"refused"}
OutputBuffer history_usage_json(const std::string& dir);
// {"removed","issues":[…],"refused","removed_files":[…]}
OutputBuffer history_forget_json(const std::string& dir);

}  // namespace plotmere::bridge
