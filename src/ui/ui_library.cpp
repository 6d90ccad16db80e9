// The widget library's anchor: keeps the archive non-empty while windows arrive one by one.
namespace vexlo::ui {
int uiLibraryVersion() { return 1; }
} // namespace vexlo::ui
