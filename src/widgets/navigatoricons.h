#pragma once

#include <QIcon>

namespace widgets {

// The pictures a navigator bar's buttons show; the bar decides which button
// shows which.
enum class NavigatorPicture { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

// A picture drawn rather than shipped, so it stays sharp at any pixel density.
QIcon NavigatorIcon(NavigatorPicture picture);

}  // namespace widgets
