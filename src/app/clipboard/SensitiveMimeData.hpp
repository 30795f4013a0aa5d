#pragma once

#include <QMimeData>
#include <QString>
#include <string_view>

namespace quorvel {

// The contents of a sensitive copy. Its text is the program's one Qt copy of the value: Qt frees a string's
// buffer as it is, so the text is overwritten when the contents go, whoever deletes them (the clipboard at
// the clear, at the next copy, or when another program takes the clipboard), or earlier by wipe().
class SensitiveMimeData final : public QMimeData {
    Q_OBJECT

public:
    explicit SensitiveMimeData(std::string_view text);
    ~SensitiveMimeData() override;

    // Overwrites the text; from then on the contents offer no text. Another holder of the same string (a
    // copy that a reader of the clipboard still keeps) leaves it as it is: that copy is theirs to free.
    void wipe();

private:
    // Shares its buffer with the text offered, so that the buffer can be reached once the offer is gone.
    QString text_;
};

// Overwrites the buffer of a string that holds a value and that nothing else shares, then empties it and
// keeps the buffer; a shared string is only let go of, since the other holder still reads it.
void wipe(QString& text) noexcept;

} // namespace quorvel
