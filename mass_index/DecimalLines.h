#ifndef PEPTIDEINDEX_DECIMALLINES_H
#define PEPTIDEINDEX_DECIMALLINES_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace PeptideIndex {

// Lines of decimal numbers ("%u\n", "%u,%u\n") gathered in a buffer and
// written in large pieces: a writer may print one line per peptide.
class CDecimalLines {
public:
    explicit CDecimalLines(FILE *fp = nullptr) : m_fp(fp) { m_str.reserve(FLUSH_AT + 32); }
    void SetFile(FILE *fp) { m_fp = fp; }
    // False when a write failed; the buffer is emptied either way.
    bool Line(uint32_t t)
    {
        _Number(t);
        m_str += '\n';
        return m_str.size() < FLUSH_AT || Flush();
    }
    bool Line(uint32_t t1, uint32_t t2)
    {
        _Number(t1);
        m_str += ',';
        _Number(t2);
        m_str += '\n';
        return m_str.size() < FLUSH_AT || Flush();
    }
    bool Flush()
    {
        const bool bOk = !m_fp || m_str.empty() || std::fwrite(m_str.data(), 1, m_str.size(), m_fp) == m_str.size();
        m_str.clear();
        return bOk;
    }

private:
    static constexpr size_t FLUSH_AT = 1 << 16;
    void _Number(uint32_t t)
    {
        char ac[10];
        int n = 0;
        do {
            ac[n++] = static_cast<char>('0' + t % 10);
            t /= 10;
        } while (t);
        while (n)
            m_str += ac[--n];
    }

    FILE *m_fp;
    std::string m_str;
};

} // namespace PeptideIndex

#endif
