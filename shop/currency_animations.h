#pragma once

#include "common/item_records.h"

namespace dustup {
class UIManager;
}

// The balance animations of the menu shell: an amount falling from a balance (a price or
// a fee taken) or added to it. Showing the object starts its animation; the object's own
// end-of-clip component hides it again.
namespace dustup::currency_animations {

// The drop shows the amount taken as a positive number, without a sign.
void CurrencyDropAnimation(UIManager* ui, int _amount, item_records::CurrencyType _type);
// The addition shows "+" followed by the amount.
void CurrencyAdditionAnimation(UIManager* ui, int _amount, item_records::CurrencyType _type);

}  // namespace dustup::currency_animations
