#include "app/clipboard/SensitiveMimeData.hpp"

#include "app/widgets/QtText.hpp"
#include "core/support/WipedString.hpp"

namespace quorvel {

namespace {

const QString plainText = QStringLiteral("text/plain");

} // namespace

void wipe(QString& text) noexcept {
    if (!text.isDetached()) {
        text.clear();
        return;
    }
    // The whole buffer, from its start: the text may begin inside it, after a removal at the front.
    // resize(0) keeps the buffer, so it is not freed in between.
    QChar* start = text.data() - text.data_ptr().freeSpaceAtBegin();
    wipeBytes(start, std::size_t(text.capacity()) * sizeof(QChar));
    text.resize(0);
}

SensitiveMimeData::SensitiveMimeData(std::string_view text) : text_(qtText::toQString(text)) {
    setText(text_);
}

SensitiveMimeData::~SensitiveMimeData() {
    wipe();
}

void SensitiveMimeData::wipe() {
    // The offer lets go of its share first, so that text_ holds the buffer alone.
    removeFormat(plainText);
    quorvel::wipe(text_);
}

} // namespace quorvel
