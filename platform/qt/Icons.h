// The suite's own icons, drawn as SVG resources of each program:
//
//   resources/<program>/icons/application.svg   the program (windows, dialogs,
//                                               the desktop's menu entry)
//   resources/<program>/icons/<id>.svg          icon resource <id> (document
//                                               windows, Window-menu items)
//
// Every window of a program shows one of these, never the toolkit's logo:
//
//   QApplication::setWindowIcon(KitApplicationIcon(iconId));
//   subWindow->setWindowIcon(KitIcon(GetWindowIconID(window)));
#pragma once

#include <QIcon>
#include <cstdint>

// Icon resource id, rendered sharp at the usual sizes (16 to 256 pixels, and
// at the screens' device pixel ratio); a null icon when the program has none.
QIcon KitIcon(int16_t id);
// The program's icon: icon resource iconId when the program has it, else its
// "application" icon. Null when neither exists.
QIcon KitApplicationIcon(int16_t iconId);
// Renders SVG bytes as an icon; null when they do not read as SVG.
QIcon IconFromSvg(const QByteArray& svg);
