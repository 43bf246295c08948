/*
 * Draws Qt widgets offscreen in ten languages and two themes, and pairs each picture with the text
 * it shows, so that recognition can be scored without hand-made transcripts. generate() builds the
 * pairs in memory, write() stores each as a PNG and a text file of the same name, read() loads
 * them back, and characterErrorRate() compares a recognized text with the stored one. The fixture
 * name ties the steps together: it is the file name, and the OCR benchmark takes the kind from its
 * second-to-last part between dashes. generate() makes widgets, so a QApplication must exist
 * before it is called.
 */
#include "OCRFixtures.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStyleFactory>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace OCRFixtures {

namespace {

// The words of one language, shared by its menu, dialog and table. The plain char pointers hold
// UTF-8; language also starts the fixture's name and picks the font.
struct Texts {
    const char* language;
    QStringList menu;
    const char* question;
    QStringList buttons;
    QStringList table; // 3 headers, then 3 rows of 3 cells
};

// A language added here also needs an entry in cliLanguages of the OCR benchmark, whose at()
// throws for a key it does not know.
QList<Texts> texts() {
    auto l = [](std::initializer_list<const char*> items) {
        QStringList list;
        for (const char* item : items)
            list.append(QString::fromUtf8(item));
        return list;
    };
    return {
        {"en", l({"New Capture", "Open Recent", "Copy to Clipboard", "Save As...", "Preferences"}),
         "Do you want to save the changes made to this screenshot before closing?", l({"Cancel", "Save"}),
         l({"Name", "Size", "Modified", "Screenshot 1.png", "2.4 MB", "Today", "Notes.txt", "12 KB",
            "Yesterday", "Report.pdf", "1.1 MB", "Monday"})},
        {"vi", l({"Chụp màn hình mới", "Mở gần đây", "Sao chép vào bộ nhớ tạm", "Lưu thành...", "Cài đặt"}),
         "Bạn có muốn lưu các thay đổi trước khi đóng không?", l({"Hủy", "Lưu"}),
         l({"Tên", "Kích thước", "Ngày sửa", "Ảnh chụp 1.png", "2,4 MB", "Hôm nay", "Ghi chú.txt", "12 KB",
            "Hôm qua", "Báo cáo.pdf", "1,1 MB", "Thứ Hai"})},
        {"es",
         l({"Nueva captura", "Abrir reciente", "Copiar al portapapeles", "Guardar como...", "Preferencias"}),
         "¿Desea guardar los cambios antes de cerrar?", l({"Cancelar", "Guardar"}),
         l({"Nombre", "Tamaño", "Modificado", "Captura 1.png", "2,4 MB", "Hoy", "Notas.txt", "12 KB", "Ayer",
            "Informe.pdf", "1,1 MB", "Lunes"})},
        {"ja",
         l({"新規キャプチャ", "最近使った項目を開く", "クリップボードにコピー", "名前を付けて保存...",
            "環境設定"}),
         "閉じる前に変更を保存しますか？", l({"キャンセル", "保存"}),
         l({"名前", "サイズ", "変更日", "画面 1.png", "2.4 MB", "今日", "メモ.txt", "12 KB", "昨日",
            "報告書.pdf", "1.1 MB", "月曜日"})},
        {"ko", l({"새 캡처", "최근 항목 열기", "클립보드에 복사", "다른 이름으로 저장...", "환경설정"}),
         "닫기 전에 변경 사항을 저장하시겠습니까?", l({"취소", "저장"}),
         l({"이름", "크기", "수정일", "화면 1.png", "2.4 MB", "오늘", "메모.txt", "12 KB", "어제",
            "보고서.pdf", "1.1 MB", "월요일"})},
        {"ru",
         l({"Новый снимок", "Открыть недавние", "Копировать в буфер обмена", "Сохранить как...",
            "Настройки"}),
         "Сохранить изменения перед закрытием?", l({"Отмена", "Сохранить"}),
         l({"Имя", "Размер", "Изменён", "Снимок 1.png", "2,4 МБ", "Сегодня", "Заметки.txt", "12 КБ", "Вчера",
            "Отчёт.pdf", "1,1 МБ", "Понедельник"})},
        {"fr",
         l({"Nouvelle capture", "Ouvrir un élément récent", "Copier dans le presse-papiers",
            "Enregistrer sous...", "Préférences"}),
         "Voulez-vous enregistrer les modifications avant de fermer ?", l({"Annuler", "Enregistrer"}),
         l({"Nom", "Taille", "Modifié", "Capture 1.png", "2,4 Mo", "Aujourd'hui", "Notes.txt", "12 Ko",
            "Hier", "Rapport.pdf", "1,1 Mo", "Lundi"})},
        {"de",
         l({"Neue Aufnahme", "Zuletzt verwendet öffnen", "In die Zwischenablage kopieren",
            "Speichern unter...", "Einstellungen"}),
         "Möchten Sie die Änderungen vor dem Schließen speichern?", l({"Abbrechen", "Speichern"}),
         l({"Name", "Größe", "Geändert", "Bildschirmfoto 1.png", "2,4 MB", "Heute", "Notizen.txt", "12 KB",
            "Gestern", "Bericht.pdf", "1,1 MB", "Montag"})},
        {"zh-Hans", l({"新建截图", "打开最近使用", "复制到剪贴板", "另存为...", "偏好设置"}),
         "关闭前要保存更改吗？", l({"取消", "保存"}),
         l({"名称", "大小", "修改日期", "截图 1.png", "2.4 MB", "今天", "笔记.txt", "12 KB", "昨天",
            "报告.pdf", "1.1 MB", "星期一"})},
        {"zh-Hant", l({"新增截圖", "打開最近使用", "拷貝到剪貼簿", "另存新檔...", "偏好設定"}),
         "關閉前要儲存變更嗎？", l({"取消", "儲存"}),
         l({"名稱", "大小", "修改日期", "截圖 1.png", "2.4 MB", "今天", "筆記.txt", "12 KB", "昨天",
            "報告.pdf", "1.1 MB", "星期一"})},
    };
}

// Seven lines, the longest 58 characters. The editor in generate() is sized for 8 lines of 64 with
// its scroll bars off, so a longer sample needs a larger size there, or text in the truth would be
// missing from the picture.
const char* codeSample = R"(func captureArea(_ rect: CGRect) async throws -> CGImage {
    let display = try await resolveDisplay(for: rect)
    guard let image = display.image(in: rect) else {
        throw CaptureError.noImage
    }
    return image
})";

QPalette palette(bool dark) {
    QPalette p = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    if (!dark)
        return p;
    // Roles not set below keep their Fusion colours. setColor without a group changes the active,
    // inactive and disabled states alike.
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xea);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The zh prefix covers both zh-Hans and zh-Hant. The size is in pixels, not points, so the glyphs
// do not grow or shrink with the screen's resolution setting.
QFont uiFont(const QString& language) {
    const bool cjk = language == u"ja" || language == u"ko" || language.startsWith(QStringLiteral("zh"));
    QFont font(cjk ? QStringLiteral("WenQuanYi Micro Hei") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// Style, palette and font come before adjustSize because they decide the size the widget asks for.
// A widget given a fixed size beforehand, as the table and the code editor are, keeps it. grab()
// paints the widget without showing it, and RGB32 drops the alpha channel.
QImage render(QWidget& widget, bool dark, const QFont& font) {
    widget.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    widget.setPalette(palette(dark));
    widget.setFont(font);
    widget.setAutoFillBackground(true);
    widget.ensurePolished();
    widget.adjustSize();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Per theme this gives 10 × 3 language fixtures, one code sample, two screens and one blank: 34,
// so 68 altogether. Names follow language-kind-theme, and kind and theme must hold no dash:
// "zh-Hans-menu-dark" gives the kind "menu" because it is counted from the end.
QList<Fixture> generate() {
    QList<Fixture> fixtures;
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Texts& t : texts()) {
            const QString language = QString::fromLatin1(t.language);
            const QFont font = uiFont(language);
            {
                QMenu menu;
                for (const QString& item : t.menu)
                    menu.addAction(item);
                fixtures.append({language + QStringLiteral("-menu-") + theme, language,
                                 render(menu, dark, font), t.menu.join(u'\n')});
            }
            {
                QWidget dialog;
                // The layout hands the label and the button box to the dialog, which deletes them
                // at the end of this block.
                auto* layout = new QVBoxLayout(&dialog);
                auto* label = new QLabel(QString::fromUtf8(t.question));
                // Keeps the question on one line, as it stands in the truth.
                label->setWordWrap(false);
                layout->addWidget(label);
                auto* buttons = new QDialogButtonBox;
                buttons->setCenterButtons(false);
                // One role for all the buttons keeps them in the order they were added; mixed
                // roles would let the style reorder them, and the truth joins them in list order.
                for (const QString& button : t.buttons)
                    buttons->addButton(button, QDialogButtonBox::ActionRole);
                layout->addWidget(buttons);
                fixtures.append({language + QStringLiteral("-dialog-") + theme, language,
                                 render(dialog, dark, font),
                                 QString::fromUtf8(t.question) + u'\n' + t.buttons.join(u' ')});
            }
            {
                QTableWidget table(3, 3);
                table.setHorizontalHeaderLabels(t.table.mid(0, 3));
                // The row numbers would be text in the picture that the truth does not have.
                table.verticalHeader()->hide();
                // Skips the three headers: row 1, column 2 reads index 3 + 3 + 2 = 8, which is
                // "Yesterday" in English. The table owns the items.
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        table.setItem(r, c, new QTableWidgetItem(t.table[3 + 3 * r + c]));
                // The fonts must be set before the columns are measured, or the widths would fit
                // another font.
                table.setFont(font);
                table.horizontalHeader()->setFont(font);
                table.resizeColumnsToContents();
                for (int c = 0; c < 3; ++c)
                    table.setColumnWidth(c, table.columnWidth(c) + 24);
                table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                // The outer size is added up by hand so that the whole grid shows without
                // scrolling: with a frame of 1 and columns of 124, 84 and 94 pixels the width is 2
                // + 302 = 304.
                int width = 2 * table.frameWidth();
                for (int c = 0; c < 3; ++c)
                    width += table.columnWidth(c);
                int height = 2 * table.frameWidth() + table.horizontalHeader()->sizeHint().height();
                for (int r = 0; r < 3; ++r)
                    height += table.rowHeight(r);
                table.setFixedSize(width, height);
                // The truth reads across the rows, "Name Size Modified" first, not down the
                // columns.
                QStringList rows{t.table.mid(0, 3).join(u' ')};
                for (int r = 0; r < 3; ++r)
                    rows.append(t.table.mid(3 + 3 * r, 3).join(u' '));
                fixtures.append({language + QStringLiteral("-table-") + theme, language,
                                 render(table, dark, font), rows.join(u'\n')});
            }
        }
        QPlainTextEdit code;
        code.setPlainText(QString::fromUtf8(codeSample));
        code.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        code.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setPixelSize(13);
        code.setFont(mono);
        const QFontMetrics metrics(mono);
        // The editor wraps at its width, so the room beyond the longest line keeps code lines
        // whole; the extra pixels leave space for the frame and the document margin.
        code.setFixedSize(metrics.horizontalAdvance(QString(64, u'x')) + 24, metrics.lineSpacing() * 8 + 16);
        QImage image = render(code, dark, mono);
        fixtures.append(
            {QStringLiteral("en-code-") + theme, QStringLiteral("en"), image, QString::fromUtf8(codeSample)});
    }
    // Whole screens: the English menu (13 px text) on a 1080p and on a 4K desktop at 1×, and a blank
    // 1080p desktop, where "no text" should come after one pass.
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const Fixture& menu = *std::find_if(fixtures.begin(), fixtures.end(), [&](const Fixture& f) {
            return f.name == QStringLiteral("en-menu-") + theme;
        });
        const QColor desktop = dark ? QColor(0x1f, 0x1f, 0x23) : QColor(0xe6, 0xe7, 0xea);
        for (const auto& [name, size] : {std::pair{QStringLiteral("screen1080"), QSize(1920, 1080)},
                                         std::pair{QStringLiteral("screen4k"), QSize(3840, 2160)}}) {
            QImage screen(size, QImage::Format_RGB32);
            screen.fill(desktop);
            // The menu is pasted unscaled a third of the way in, at (640, 360) on the 1080p screen
            // and (1280, 720) on the 4K one. The temporary painter ends with this statement,
            // before the image is stored.
            QPainter(&screen).drawImage(size.width() / 3, size.height() / 3, menu.image);
            fixtures.append(
                {QStringLiteral("en-") + name + u'-' + theme, QStringLiteral("en"), screen, menu.truth});
        }
        QImage blank(1920, 1080, QImage::Format_RGB32);
        blank.fill(desktop);
        // With an empty truth, characterErrorRate() gives 0 if nothing was recognized and 1 if
        // anything but whitespace was.
        fixtures.append({QStringLiteral("en-blank1080-") + theme, QStringLiteral("en"), blank, QString()});
    }
    return fixtures;
}

// Stops at the first failure and leaves the files already written. A folder that cannot be created
// shows up as a failed save.
bool write(const QList<Fixture>& fixtures, const QString& folder) {
    QDir().mkpath(folder);
    for (const Fixture& f : fixtures) {
        if (!f.image.save(folder + u'/' + f.name + QStringLiteral(".png")))
            return false;
        QSaveFile text(folder + u'/' + f.name + QStringLiteral(".txt"));
        if (!text.open(QIODevice::WriteOnly))
            return false;
        // The first line is the language and the rest is the truth, which may span several lines;
        // read() relies on this layout.
        text.write(f.language.toUtf8() + '\n' + f.truth.toUtf8() + '\n');
        // QSaveFile puts the file in place at commit(), which also reports an earlier write error.
        if (!text.commit())
            return false;
    }
    return true;
}

// Returns the fixtures sorted by file name, not in the order generate() made them. A PNG whose
// text file cannot be opened is left out, and a missing folder gives an empty list.
QList<Fixture> read(const QString& folder) {
    QList<Fixture> fixtures;
    const QDir dir(folder);
    for (const QString& png : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString name = png.chopped(4);
        QFile text(dir.filePath(name + QStringLiteral(".txt")));
        if (!text.open(QIODevice::ReadOnly))
            continue;
        const QString content = QString::fromUtf8(text.readAll());
        const qsizetype newline = content.indexOf(u'\n');
        // Splits at the first line break: "en", then "New Capture" and "Open Recent" on their own
        // lines, gives the language "en" and a truth of two lines. Trimming drops the break that
        // write() adds at the end, so a blank screen's truth is empty again.
        fixtures.append(
            {name, content.left(newline), QImage(dir.filePath(png)), content.mid(newline + 1).trimmed()});
    }
    return fixtures;
}

// Edit distance divided by the length of the truth. It can pass 1: "abcd" against "a" takes three
// deletions and gives 3.
double characterErrorRate(const QString& recognized, const QString& truth) {
    // Composing first makes a letter with a separate accent equal to the single accented
    // character, which matters for Vietnamese. UCS-4 counts a surrogate pair as one character.
    // Dropping whitespace keeps line breaks and column gaps from counting as errors.
    auto stripped = [](const QString& text) {
        QList<char32_t> scalars;
        for (char32_t s : text.normalized(QString::NormalizationForm_C).toUcs4())
            if (!QChar::isSpace(s))
                scalars.append(s);
        return scalars;
    };
    const auto a = stripped(recognized);
    const auto b = stripped(truth);
    // Avoids dividing by zero.
    if (b.isEmpty())
        return a.isEmpty() ? 0 : 1;
    // Two rows are enough: previous[j] is the distance from the first i - 1 characters of a to the
    // first j of b. It starts as 0, 1, 2…, the cost of inserting j characters.
    QList<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        // Takes the cheapest of dropping a character of a, inserting one of b, or matching the
        // two, which costs 1 if they differ. "Sav3" against "Save" ends at 1, a rate of 1 / 4 =
        // 0.25.
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[j] = std::min(
                {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    // The swap has left the last finished row in previous. With nothing recognized the loop never
    // ran, and the starting row gives the full length, a rate of 1.
    return double(previous[b.size()]) / double(b.size());
}

} // namespace OCRFixtures
