/*
 * Makes the member reader for the definition archives, with one open archive shared by every copy
 * of the returned function.
 */
#include "engine/signatures/DefinitionMembers.h"

#include "store/DefinitionArchive.h"
#include "store/TZLBArc2.h"

#include <memory>
#include <stdexcept>

namespace veridon {
namespace {

void openFirstCopy(TZLBArc2& archive, const QStringList& copies)
{
    for (qsizetype i = 0; i < copies.size(); ++i) {
        try {
            openDefinitionArchive(archive, copies[i]);
            return;
        } catch (const std::exception&) {
            // Earlier failures only move on to the next copy; the last copy's exception is the one
            // that reaches the caller.
            if (i + 1 == copies.size())
                throw;
        }
    }
}

} // namespace

MemberReader definitionMemberReader(const OwnPaths& paths)
{
    struct State
    {
        TZLBArc2 archive;
        QString openName;
    };
    auto state = std::make_shared<State>();
    return [state, paths](const QString& archive, const QString& member) {
        try {
            if (state->openName != archive) {
                // Cleared before opening, so a failed open leaves no name and the next call tries
                // the archive again.
                state->openName.clear();
                openFirstCopy(state->archive, paths.definitionFiles(archive));
                state->openName = archive;
            }
            return state->archive.ExtractToMemory(member);
        } catch (const std::exception& e) {
            throw std::runtime_error(archive.toStdString() + ": " + e.what());
        }
    };
}

} // namespace veridon
