#pragma once

#include <QString>
#include <QStringList>

namespace veridon {

class TAppFrame;
class TraceTally;

// What an item handler of the privacy analysis works with.
struct TraceContext
{
    TraceTally& tally;
    const TAppFrame& folders;
    const QStringList& cookieKeepList;
    bool firefoxRunning = false;
    bool chromeRunning = false;
};

// An item handler: examines the traces of one item, named as in the item table.
using TraceHandler = void (*)(TraceContext& context, const QString& item);

} // namespace veridon
