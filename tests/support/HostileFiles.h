#pragma once

#include <QString>
#include <functional>

namespace veridon::test {

// What can stand where a reader expects a plain file.
enum class Hostile
{
    Fifo,        // a FIFO nobody writes to: opening or reading it blocks
    EndlessLink, // a symbolic link to /dev/zero: reading never ends
    Folder,
    Oversized, // a sparse file of the given size: no disk, but a size no reader accepts
};

const char* nameOf(Hostile kind);

// Each kind with the cause a file reader names when it refuses it.
struct Refusal
{
    Hostile kind;
    const char* cause;
};

inline constexpr Refusal kRefusals[] = {
    {Hostile::Fifo, "not a regular file"},
    {Hostile::EndlessLink, "not a regular file"},
    {Hostile::Folder, "not a regular file"},
    {Hostile::Oversized, "too large"}, // then its size and the bound
};

// Puts `kind` at hostPath (replacing what is there; parents created).
void plant(Hostile kind, const QString& hostPath, qint64 size = 0);

// The outcome of a body run in a bounded child process.
struct BoundedRun
{
    bool finished = false; // false: blocked, killed or out of memory
    QString output;        // what the body returned
};

// Runs `body` in a child process that may take at most `seconds` and map at most
// `memoryBytes`, so a reader that blocks or reads without end fails the test
// instead of hanging it or filling the machine's memory. An exception thrown by
// the body becomes its output ("exception: " + its text).
BoundedRun runBounded(const std::function<QString()>& body, int seconds = 20,
                      qint64 memoryBytes = qint64(1) << 30);

} // namespace veridon::test
