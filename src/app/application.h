#pragma once

#include <QApplication>

// The application object. An exception that leaves an event handler ends up
// here and is shown in the error box: OK goes on with the next event, Abort
// ends the program at once.
class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
