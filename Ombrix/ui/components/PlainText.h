#pragma once

#include <QString>

// Text that comes from files, archives or the model is shown as it is: labels showing it use
// Qt::PlainText, and a button or menu item titled with it escapes "&", which Qt would otherwise take
// for a mnemonic marker ("Tom & Jerry" stays "Tom & Jerry", not "Tom _Jerry").
inline QString mnemonicSafe(QString title) {
    return title.replace('&', QStringLiteral("&&"));
}
