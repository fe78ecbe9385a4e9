/*
 * Turns a text into a QR code's grid of dark and light modules and draws it with half-block
 * characters. encode writes the text as a bit string, takes the smallest version whose data
 * codewords hold it, pads it, and adds check codewords to each block before interleaving. It then
 * builds one Matrix for each of the eight masks and keeps the one with the lowest penalty. A
 * Matrix marks its function modules when it is constructed; placing and masking both skip them, so
 * the order is construct, place, mask, draw the format, score.
 */
#include "qr_code.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace host_tools {
namespace {

// Raising this takes more than longer tables: the matrix draws a single alignment pattern and no
// version information, which versions from 7 on need.
constexpr int kMaxVersion = 6;
// Level M, versions 1 to 6: error-correction codewords per block, blocks.
constexpr int kEccPerBlock[kMaxVersion + 1] = {0, 10, 16, 26, 18, 24, 16};
constexpr int kBlocks[kMaxVersion + 1] = {0, 1, 1, 1, 2, 2, 4};
constexpr uint32_t kLevelMBits = 0;  // format bits of level M

constexpr std::string_view kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// Codewords of data and error correction that fit the version's free modules.
int raw_codewords(int version) {
  // Version 1 gives 208 modules, 26 codewords. Version 2 gives 384 less 25 for its alignment
  // pattern, 359, so 44 codewords with 7 modules left over.
  int modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int alignments = version / 7 + 2;
    modules -= (25 * alignments - 10) * alignments - 55;
  }
  return modules / 8;
}

int data_codewords(int version) { return raw_codewords(version) - kEccPerBlock[version] * kBlocks[version]; }

class Bits {
 public:
  void put(uint32_t value, int count) {
    for (int n = count - 1; n >= 0; --n) bits_.push_back(((value >> n) & 1u) != 0);
  }
  size_t size() const { return bits_.size(); }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(bits_.size() / 8, 0);
    for (size_t n = 0; n < out.size() * 8; ++n) out[n / 8] |= static_cast<uint8_t>(bits_[n] ? 0x80u >> (n % 8) : 0);
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// The text's segment: mode, count and data bits (versions 1 to 9 share
// the count widths).
Bits segment(std::string_view text) {
  Bits bits;
  const bool alphanumeric = text.find_first_not_of(kAlphanumeric) == std::string_view::npos;
  if (alphanumeric) {
    bits.put(0x2, 4);
    // Nine bits count to 511 and the byte mode's eight to 255. A longer text has its count cut,
    // but its data bits are then far beyond version 6 and encode turns it down.
    bits.put(static_cast<uint32_t>(text.size()), 9);
    size_t n = 0;
    for (; n + 1 < text.size(); n += 2) {
      // Two characters share 11 bits: "AC" is 10 * 45 + 12 = 462, and the largest pair, 2024,
      // still fits below 2048.
      bits.put(static_cast<uint32_t>(kAlphanumeric.find(text[n]) * 45 + kAlphanumeric.find(text[n + 1])), 11);
    }
    if (n < text.size()) bits.put(static_cast<uint32_t>(kAlphanumeric.find(text[n])), 6);
  } else {
    bits.put(0x4, 4);
    bits.put(static_cast<uint32_t>(text.size()), 8);
    for (const char c : text) bits.put(static_cast<uint8_t>(c), 8);
  }
  return bits;
}

uint8_t gf_multiply(uint8_t x, uint8_t y) {
  unsigned z = 0;
  for (int n = 7; n >= 0; --n) {
    // Works from y's top bit down: doubles z and, when bit 7 moves out, folds it back with 0x11D,
    // so z stays below 256. 0x80 times 2 gives 0x100 ^ 0x11D = 0x1D.
    z = (z << 1) ^ ((z >> 7) * 0x11Du);
    z ^= ((y >> n) & 1u) * x;
  }
  return static_cast<uint8_t>(z);
}

// Reed-Solomon remainder of `data` for `degree` check codewords.
std::vector<uint8_t> error_correction(const std::vector<uint8_t> &data, int degree) {
  // The generator polynomial, the product of (x - 2^i) for i below degree, highest power first,
  // with its leading 1 left out. For degree 2 the steps are {0, 1}, {1, 1}, {3, 2}, that is x^2 +
  // 3x + 2.
  std::vector<uint8_t> divisor(static_cast<size_t>(degree), 0);
  divisor.back() = 1;
  uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (size_t j = 0; j < divisor.size(); ++j) {
      divisor[j] = gf_multiply(divisor[j], root);
      if (j + 1 < divisor.size()) divisor[j] ^= divisor[j + 1];
    }
    root = gf_multiply(root, 0x02);
  }
  std::vector<uint8_t> result(static_cast<size_t>(degree), 0);
  for (const uint8_t b : data) {
    const uint8_t factor = b ^ result.front();
    result.erase(result.begin());
    result.push_back(0);
    for (size_t i = 0; i < result.size(); ++i) result[i] ^= gf_multiply(divisor[i], factor);
  }
  return result;
}

// Data codewords split into blocks, each with its check codewords, and
// interleaved as they are placed.
std::vector<uint8_t> interleave(const std::vector<uint8_t> &data, int version) {
  const int blocks = kBlocks[version];
  const int ecc = kEccPerBlock[version];
  const int raw = raw_codewords(version);
  // In versions 1 to 6 the blocks divide evenly and all are short: version 5 has 134 codewords in
  // 2 blocks of 67, 43 of data and 24 of check.
  const int short_blocks = blocks - raw % blocks;
  const int short_length = raw / blocks;
  std::vector<std::vector<uint8_t>> all;
  size_t at = 0;
  for (int b = 0; b < blocks; ++b) {
    const size_t length = static_cast<size_t>(short_length - ecc + (b < short_blocks ? 0 : 1));
    std::vector<uint8_t> block(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
    at += length;
    const std::vector<uint8_t> check = error_correction(block, ecc);
    if (b < short_blocks) block.push_back(0);  // a gap, skipped below
    block.insert(block.end(), check.begin(), check.end());
    all.push_back(std::move(block));
  }
  std::vector<uint8_t> out;
  for (size_t i = 0; i < all.front().size(); ++i) {
    for (size_t b = 0; b < all.size(); ++b) {
      if (i != static_cast<size_t>(short_length - ecc) || static_cast<int>(b) >= short_blocks) out.push_back(all[b][i]);
    }
  }
  return out;
}

bool mask_bit(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

class Matrix {
 public:
  explicit Matrix(int version)
      : version_(version), size_(17 + 4 * version), dark_(cells(), false), function_(cells(), false) {
    draw_function_patterns();
  }

  void place(const std::vector<uint8_t> &codewords) {
    size_t bit = 0;
    for (int right = size_ - 1; right >= 1; right -= 2) {
      if (right == 6) right = 5;  // the vertical timing pattern's column
      for (int step = 0; step < size_; ++step) {
        for (int j = 0; j < 2; ++j) {
          const int x = right - j;
          // Column pairs run up and down in turn. The size is 1 more than a multiple of 4, so the
          // rightmost pair always runs upward, and the step from 6 to 5 keeps the alternation.
          const bool upward = ((right + 1) & 2) == 0;
          const int y = upward ? size_ - 1 - step : step;
          if (function_[index(x, y)]) continue;
          if (bit < codewords.size() * 8) dark_[index(x, y)] = ((codewords[bit / 8] >> (7 - bit % 8)) & 1) != 0;
          ++bit;  // the remainder bits stay light
        }
      }
    }
  }

  void apply_mask(int mask) {
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (!function_[index(x, y)] && mask_bit(mask, x, y)) dark_[index(x, y)] = !dark_[index(x, y)];
      }
    }
  }

  void draw_format(int mask) {
    const uint32_t data = kLevelMBits << 3 | static_cast<uint32_t>(mask);
    uint32_t remainder = data;
    // Ten check bits follow the five data bits. For mask 0 both are 0, and the XOR with 0x5412
    // keeps the strip from being all light.
    for (int n = 0; n < 10; ++n) remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537u);
    const uint32_t bits = (data << 10 | remainder) ^ 0x5412u;
    auto bit = [bits](int n) { return ((bits >> n) & 1u) != 0; };
    for (int n = 0; n <= 5; ++n) set(8, n, bit(n));
    set(8, 7, bit(6));
    set(8, 8, bit(7));
    set(7, 8, bit(8));
    for (int n = 9; n < 15; ++n) set(14 - n, 8, bit(n));
    for (int n = 0; n < 8; ++n) set(size_ - 1 - n, 8, bit(n));
    for (int n = 8; n < 15; ++n) set(8, size_ - 15 + n, bit(n));
    set(8, size_ - 8, true);  // the dark module
  }

  // The standard's penalty: runs, 2x2 blocks, finder-like patterns and
  // the balance of dark and light.
  long penalty() const {
    long score = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (int a = 0; a < size_; ++a) {
        int run = 0;
        bool last = false;
        uint32_t window = 0;
        for (int b = 0; b < size_; ++b) {
          const bool d = pass == 0 ? at(b, a) : at(a, b);
          if (b > 0 && d == last) {
            ++run;
            if (run == 5) score += 3;
            else if (run > 5) score += 1;
          } else {
            run = 1;
            last = d;
          }
          window = ((window << 1) | (d ? 1u : 0u)) & 0x7FFu;
          // The window holds the last 11 modules: a finder's 1011101 with four light ones after it
          // or before it. It is full only from b = 10 on.
          if (b >= 10 && (window == 0x5D0u || window == 0x05Du)) score += 40;
        }
      }
    }
    long dark = 0;
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (at(x, y)) ++dark;
        if (x + 1 < size_ && y + 1 < size_ && at(x, y) == at(x + 1, y) && at(x, y) == at(x, y + 1) &&
            at(x, y) == at(x + 1, y + 1)) {
          score += 3;
        }
      }
    }
    const long total = static_cast<long>(size_) * size_;
    // Costs 10 points for each 5 percent passed in the distance of dark from one half: 250 dark of
    // 441 gives (590 + 440) / 441 - 1 = 1.
    const long k = (std::labs(dark * 20 - total * 10) + total - 1) / total - 1;
    return score + (k > 0 ? k : 0) * 10;
  }

  const std::vector<bool> &modules() const { return dark_; }

 private:
  size_t cells() const { return static_cast<size_t>(size_) * static_cast<size_t>(size_); }
  size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x); }
  bool at(int x, int y) const { return dark_[index(x, y)]; }
  void set(int x, int y, bool dark) {
    dark_[index(x, y)] = dark;
    function_[index(x, y)] = true;
  }

  void finder(int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const int x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= size_ || y >= size_) continue;
        const int d = std::max(std::abs(dx), std::abs(dy));
        set(x, y, d != 2 && d != 4);
      }
    }
  }

  void draw_function_patterns() {
    for (int n = 0; n < size_; ++n) {
      set(6, n, n % 2 == 0);
      set(n, 6, n % 2 == 0);
    }
    finder(3, 3);
    finder(size_ - 4, 3);
    finder(3, size_ - 4);
    if (version_ >= 2) {  // one alignment pattern up to version 6
      const int c = size_ - 7;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) set(c + dx, c + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
      }
    }
    draw_format(0);  // reserves the format areas; drawn again with the mask
  }

  int version_;
  // Must stay declared before the two vectors, whose initialisers call cells() and so read it.
  int size_;
  std::vector<bool> dark_;
  std::vector<bool> function_;
};

}  // namespace

std::optional<QrCode> QrCode::encode(std::string_view text) {
  Bits bits = segment(text);
  int version = 1;
  while (version <= kMaxVersion && bits.size() > static_cast<size_t>(data_codewords(version)) * 8) ++version;
  if (version > kMaxVersion) return std::nullopt;
  const size_t capacity = static_cast<size_t>(data_codewords(version)) * 8;
  // "A" takes 4 + 9 + 6 = 19 bits; four zeros end it, one more fills the byte, and 13 pad bytes
  // reach version 1's 128 bits. With fewer than four bits left the terminator is shortened.
  bits.put(0, static_cast<int>(std::min<size_t>(4, capacity - bits.size())));
  bits.put(0, static_cast<int>((8 - bits.size() % 8) % 8));
  for (uint32_t pad = 0xEC; bits.size() < capacity; pad ^= 0xEC ^ 0x11) bits.put(pad, 8);
  const std::vector<uint8_t> codewords = interleave(bits.bytes(), version);

  std::optional<Matrix> best;
  int best_mask = 0;
  long best_penalty = 0;
  for (int mask = 0; mask < 8; ++mask) {
    Matrix m(version);
    m.place(codewords);
    m.apply_mask(mask);
    // The format bits count in the penalty, so they are drawn before scoring.
    m.draw_format(mask);
    const long p = m.penalty();
    // On a tie the lower mask stays.
    if (!best || p < best_penalty) {
      best.emplace(m);
      best_mask = mask;
      best_penalty = p;
    }
  }
  return QrCode(version, best_mask, best->modules());
}

bool QrCode::dark(int x, int y) const {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
  return modules_[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)];
}

std::string draw_for_terminal(const QrCode &code) {
  constexpr int kQuiet = 4;
  std::string out;
  // The side plus its quiet zone is odd, so the last line's lower half asks for a row outside the
  // code, which dark() answers as light.
  for (int y = -kQuiet; y < code.size() + kQuiet; y += 2) {
    out += "\x1b[30;47m";
    for (int x = -kQuiet; x < code.size() + kQuiet; ++x) {
      const bool top = code.dark(x, y), bottom = code.dark(x, y + 1);
      out += top ? (bottom ? "\u2588" : "\u2580") : (bottom ? "\u2584" : " ");
    }
    // Colours are reset before the line break, so the white does not run on past the quiet zone.
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace host_tools
