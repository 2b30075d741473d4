#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

namespace veridon {

// One step of reaching a named block that failed, with the system's error number
// (errno here, GetLastError on Windows).
struct SharedMemoryFailure
{
    enum class Step
    {
        Create,
        Open,
    };
    Step step;
    int errorNumber;
};

// A mapped view of a named block of memory that the programs of one user share.
// The view stays valid for the object's life, even after the name is removed.
class SharedMemory
{
public:
    virtual ~SharedMemory() = default;
    virtual unsigned char* data() = 0;
    virtual std::size_t size() const = 0;
};

struct SharedMemoryOpening
{
    std::unique_ptr<SharedMemory> memory; // nothing when the block could not be reached
    std::vector<SharedMemoryFailure> failures;
};

// CreateFileMapping, falling back to OpenFileMapping: the block `name` of `size`
// bytes, created when missing (all its bytes zero then).
//
// Linux: a POSIX shared-memory object ("/" and one name without further "/"),
// created with mode 0600. Where Windows shares a mapping with everyone through
// a null DACL, this block is its user's alone: an existing object that another
// user owns or that group or others may open is refused (EACCES), as is one that
// is not a plain object of exactly `size` bytes (EINVAL). An object of 0 bytes
// owned by the caller is one whose creator has not sized it yet; it is sized here.
SharedMemoryOpening openSharedMemory(const QString& name, std::size_t size);

// The name of the block `base` for the calling user ("/base-<uid>"), so every
// program of one user meets in one block and other users never reach it.
QString userSharedMemoryName(const QString& base);

// Removes the name; existing views stay valid. False when there was no such name.
bool removeSharedMemory(const QString& name);

} // namespace veridon
