#pragma once

#include <QObject>

// Whether password fields show their text in the clear. One object can serve several fields (a
// password and its confirmation), which then reveal and hide together. Starts hidden.
class PasswordReveal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isVisible() const { return visible_; }
    void setVisible(bool visible) {
        if (visible == visible_)
            return;
        visible_ = visible;
        emit visibleChanged(visible);
    }

signals:
    void visibleChanged(bool visible);

private:
    bool visible_ = false;
};
