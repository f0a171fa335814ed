#pragma once
// Small makers for the controls the test panels share, so each form reads like its table.
#include "panels/TShape.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

class QFont;
class QLabel;
class QToolButton;
class QWidget;
class TShape;
enum class TShapeType;

// The panels' font: MS Sans Serif, 11 pixels high (the nearest the machine has).
QFont PanelFont();

// A label at a position; it grows to fit longer captions, as the panels' labels size
// themselves to their text, and wraps what would pass its parent's edge.
QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top, int width, int height);
void SetCaption(QLabel* label, const QString& caption);

// A speed button: a tool button that takes no keyboard focus; checkable ones latch.
QToolButton* MakeSpeedButton(QWidget* parent, const QString& caption, int left, int top, int width,
                             int height, bool checkable);

// An outline drawn with a pen of width 2 and no fill.
TShape* MakeOutline(QWidget* parent, int left, int top, int width, int height);
// A shape whose hint the status bar shows under the mouse.
TShape* MakeHintedShape(QWidget* parent, TShapeType type, int left, int top, int width, int height,
                        const char* hint);

// The model's key table for its drawing: the key shapes in the order of the model's key cells
// (decoders/ModelKeys.h), one shape for each cell.
std::vector<TKeyShape> ModelKeyShapes(int32_t model, std::initializer_list<TShape*> shapes);
