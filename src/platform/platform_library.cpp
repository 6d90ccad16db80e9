// The platform library's anchor: keeps the archive non-empty while its pieces arrive.
namespace vexlo::platform {
int platformLibraryVersion() { return 1; }
} // namespace vexlo::platform
