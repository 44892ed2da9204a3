/*
 * Checks two text helpers of the interface. Qt takes a single "&" in a button title as a mnemonic
 * mark, so a literal one has to be doubled; the shortcut goes in brackets after the tooltip's
 * words.
 */
#include "components/PlainText.h"
#include "components/ShortcutText.h"

#include <gtest/gtest.h>

TEST(InterfaceText, ButtonTitlesFromFilesKeepTheirAmpersands) {
    EXPECT_EQ(mnemonicSafe("Tom & Jerry.zip"), "Tom && Jerry.zip");
    EXPECT_EQ(mnemonicSafe("&&"), "&&&&");
    EXPECT_EQ(mnemonicSafe("plain"), "plain");
}

TEST(InterfaceText, TooltipsNameTheShortcutTheWayThisDesktopWritesIt) {
    EXPECT_EQ(withShortcut("Extract", QKeySequence(Qt::CTRL | Qt::Key_E)), "Extract (Ctrl+E)");
    EXPECT_EQ(withShortcut("Enclosing Folder", QKeySequence(Qt::ALT | Qt::Key_Up)),
              "Enclosing Folder (Alt+Up)");
    EXPECT_EQ(withShortcut("Delete from archive", QKeySequence(Qt::Key_Delete)), "Delete from archive (Del)");
}
