#pragma once

#include <QString>

namespace veridon {

// What the privacy analysis shows while it runs: a label naming the item being
// examined and a progress bar. The status check gives it controls nobody sees;
// the command line draws a progress line on a terminal.
class PrivacyProgress
{
public:
    virtual ~PrivacyProgress() = default;
    // The label: at most 60 characters of a path, a key or an item's name.
    virtual void showItem(const QString& text) = 0;
    // The bar, 0 to 100.
    virtual void setPosition(int position) = 0;
};

} // namespace veridon
