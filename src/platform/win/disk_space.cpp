#include "platform/disk_space.hpp"

#include <windows.h>
#include <winternl.h>

#include "platform/win/error_codes.hpp"

namespace razorezi::platform {

// Asked of the handle itself, so no path is looked up again.
int available_bytes(NativeFile file, std::uint64_t& bytes) {
    FILE_FS_FULL_SIZE_INFORMATION size{};
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        ::NtQueryVolumeInformationFile(static_cast<HANDLE>(file), &io, &size, sizeof size, FileFsFullSizeInformation);
    if (!NT_SUCCESS(status)) return errno_of_status(status);
    bytes = static_cast<std::uint64_t>(size.CallerAvailableAllocationUnits.QuadPart) *
            size.SectorsPerAllocationUnit * size.BytesPerSector;
    return 0;
}

}  // namespace razorezi::platform
