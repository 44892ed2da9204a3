#pragma once

class QPushButton;

// Marks `button` as the prominent action of its view: filled with the accent (highlight) colour.
void setProminent(QPushButton* button);
