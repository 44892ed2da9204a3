/*
 * Copies the palette's highlight colours into the button's own colour roles, once for each call.
 */
#include "components/ButtonStyle.h"

#include <QPushButton>

void setProminent(QPushButton* button) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    button->setPalette(palette);
}
