#pragma once
// Bounded reads of a stored POS message: the message is as long as its header says (byte count
// + 8), never longer than its record. A field that lies beyond that is left as it was, and the
// view logs one ERROR for the message.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelk_gui_facade {

class PosMessageView {
public:
    template <typename T>
    explicit PosMessageView(const T& message)
        : m_data(reinterpret_cast<const uint8_t*>(&message)),
          m_size(Length(sizeof(T), message.header.byteCount)),
          m_id(message.header.messageId)
    {
    }

    std::size_t Size() const { return m_size; }

    // Little-endian value at offset; false (and the value untouched) when the message is short.
    template <typename V>
    bool Read(std::size_t offset, V& out) const
    {
        if (!Fits(offset, sizeof(V)))
            return false;
        std::memcpy(&out, m_data + offset, sizeof(V));
        return true;
    }
    // Latin-1 text of the maxSize-byte field at offset, up to its first zero; false when the
    // message does not hold the whole field.
    bool Text(std::size_t offset, std::size_t maxSize, QString& out) const;

private:
    static std::size_t Length(std::size_t recordSize, uint16_t byteCount)
    {
        const std::size_t said = std::size_t(byteCount) + 8;
        return said < recordSize ? said : recordSize;
    }
    bool Fits(std::size_t offset, std::size_t size) const;

    const uint8_t* m_data;
    std::size_t m_size;
    uint16_t m_id;
    mutable bool m_logged = false;
};

}  // namespace zelk_gui_facade
