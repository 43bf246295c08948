#pragma once
// Only what most sources use: every compile loads the whole image of this header, so each
// header here costs all of them. Sources include what they use themselves.
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
