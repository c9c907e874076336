// Lists the controls of a window whose texts need more room than the
// resource file gives them, as "NAME (kind): needs WxH, has WxH".
#pragma once

#include <QStringList>
#include <QWidget>

namespace layoutcheck {
QStringList Problems(QWidget* root);
}
