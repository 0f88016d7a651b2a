#pragma once
// The map as assistive tools see it, through Qt's accessibility interfaces of a real map view:
// every listed entry is a named child (zero-size entries included), press selects through the
// core, "Open folder" zooms, and children refuse to act while a scan runs and for good once a
// newer snapshot replaced theirs.

class CoreModel;
class CoreSession;
class QAccessibleInterface;
class StorageMapView;
struct CoreEntry;

// The map's accessibility child for `entry` (found by its label), asked afresh from the view's
// interface; CheckFailure "missing expected value" when there is none.
QAccessibleInterface* accessibleChildFor(StorageMapView& view, const CoreEntry& entry);

// `model` has a completed scan of the self-check fixture and views its root; `core` is the
// session it works with. Raises
// CheckFailure with the label of the first failing check; leaves the model idle at the root of
// a fresh scan of the same folder.
void runAccessibilityChecks(CoreModel& model, CoreSession& core);
