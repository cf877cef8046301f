#include <QIcon>

#include "application.h"
#include "messageboxsink.h"
#include "programstart.h"

int main(int argc, char* argv[]) {
  // Qt 6 always lays windows out at the screen's pixel density (there is no
  // switch for it any more). Fractional factors such as 125 % are passed on
  // unrounded, so the window keeps the proportions of its design.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brisvane"));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/brisvane-%1.png").arg(size));
  QApplication::setWindowIcon(icon);

  platform::MessageBoxSink messageBox;
  platform::setMessageSink(&messageBox);

  return RunProgram();
}
