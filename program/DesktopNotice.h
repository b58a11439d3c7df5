// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification of a program's window, for what the user should
// hear of while looking elsewhere: sent over the session bus to the
// desktop's notification service (org.freedesktop.Notifications), with the
// program's icon and an action that brings the window back. Nothing is sent
// while the window is the active one, nor without a session bus or a
// notification service: the window's own status says it all the same.
//
// GUI thread. The calls to the service do not wait for it; the one question
// whether a service runs asks the bus, which answers at once. Borrows the
// window, which must outlive the notice.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class DesktopNotice final : public QObject {
  Q_OBJECT

 public:
  // Who sends, in the program's language.
  struct Sender {
    QString program;       // its name as the desktop lists it
    QString icon;          // its icon by its theme name
    QString desktopEntry;  // its menu entry, without ".desktop"
    QString showWindow;    // the action that brings the window back
  };

  DesktopNotice(QWidget& window, Sender sender);

  // Shows `summary` with `body` unless the window is active; the newest
  // notice of the window takes the place of the one before. True when it
  // was sent.
  bool Tell(const QString& summary, const QString& body);
  // The service's id of the notice showing, once the service has answered;
  // 0 for none.
  unsigned Showing() const { return m_shown; }

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnClosed(uint id, uint reason);

 private:
  QWidget& m_window;
  const Sender m_sender;
  bool m_listening = false;  // to the service's signals
  uint m_shown = 0;          // the service's id of the notice showing, 0 for none
};
