/*
 * Checks that a field lies inside a stored POS message before its text is read, and logs the first
 * one that does not.
 */
#include "facade/PosMessageView.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

bool PosMessageView::Fits(std::size_t offset, std::size_t size) const
{
    // Comparing with the remainder avoids a wrapping sum: with m_size 20, offset 16 and size 8
    // fail because 8 exceeds 4.
    if (offset <= m_size && size <= m_size - offset)
        return true;
    if (!m_logged) {
        m_logged = true;
        log4cpp::Category::getInstance("PosMessageView")
            .errorStream() << "POS message " << m_id << " is too short (" << m_size << " bytes) for the field at byte "
                           << offset;
    }
    return false;
}

bool PosMessageView::Text(std::size_t offset, std::size_t maxSize, QString& out) const
{
    if (!Fits(offset, maxSize))
        return false;
    std::size_t n = 0;
    while (n < maxSize && m_data[offset + n] != 0)
        ++n;
    out = QString::fromLatin1(reinterpret_cast<const char*>(m_data + offset), int(n));
    return true;
}

}  // namespace zelk_gui_facade
