#pragma once

#include <QIcon>

namespace widgets {

// The pictures of a navigator bar's buttons, drawn rather than shipped so they
// stay sharp at any pixel density. `button` is a DBNavigator::NavigateBtn.
QIcon NavigatorIcon(int button);

}  // namespace widgets
