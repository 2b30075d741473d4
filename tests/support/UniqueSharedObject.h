#pragma once

#include <QString>

namespace veridon::test {

// A shared-memory object name that belongs to one test and is removed at its
// end, so no test touches a user's real block or another test's.
class UniqueSharedObject
{
public:
    UniqueSharedObject();
    ~UniqueSharedObject();
    UniqueSharedObject(const UniqueSharedObject&) = delete;
    UniqueSharedObject& operator=(const UniqueSharedObject&) = delete;

    const QString& name() const { return m_name; }
    // The object's path under /dev/shm, for tests that plant something there.
    QString hostPath() const;

private:
    QString m_name;
};

} // namespace veridon::test
