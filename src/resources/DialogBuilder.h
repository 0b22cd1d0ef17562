#pragma once

#include "resources/DialogResources.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QSize>

#include <functional>

class QDialog;
class QWidget;

// Dialog units in pixels: the horizontal base is the dialog font's average character width, the
// vertical base its height.
QSize DialogBaseUnits(const QFont &font);
QRect DialogUnitsToPixels(const QSize &baseUnits, int x, int y, int width, int height);

// Makes a widget for a control that the dialog provides itself (the grid, the clock), or nullptr to
// let the builder make its standard widget.
using CustomControlFactory = std::function<QWidget *(const ControlTemplate &control, QWidget *parent)>;

// Gives dialog the template's title, font and size and creates every control as a child at its place,
// in template order; Tab goes through them as they stand on the screen. Returns the controls that have an id, by id.
QHash<int, QWidget *> BuildDialog(QDialog &dialog, const DialogTemplate &dialogTemplate,
                                  const CustomControlFactory &customControl = {});

// The dialog template's font: its face name asked for by name (fontconfig substitutes an installed
// CJK font) at its point size.
QFont DialogFont(const DialogTemplate &dialogTemplate);
