#include "fixed_scalar_spake2p.h"

#include <vector>

namespace matter_test {
namespace {

class FixedScalarSpake2p final : public chip::Crypto::Spake2p_P256_SHA256_HKDF_HMAC {
 public:
  FixedScalarSpake2p(const uint8_t *scalar, size_t size) : scalar_(scalar, scalar + size) {}
  CHIP_ERROR FEGenerate(void *fe) override { return FELoad(scalar_.data(), scalar_.size(), fe); }
  CHIP_ERROR SharedPoints(uint8_t (&z)[65], uint8_t (&v)[65]) {
    ReturnErrorOnFailure(PointWrite(Z, z, sizeof z));
    return PointWrite(V, v, sizeof v);
  }

 private:
  std::vector<uint8_t> scalar_;
};

}  // namespace

std::unique_ptr<chip::Crypto::Spake2p> fixed_scalar_spake2p(const uint8_t *scalar, size_t size) {
  return std::make_unique<FixedScalarSpake2p>(scalar, size);
}

CHIP_ERROR spake2p_shared_points(chip::Crypto::Spake2p &party, uint8_t (&z)[65], uint8_t (&v)[65]) {
  return static_cast<FixedScalarSpake2p &>(party).SharedPoints(z, v);
}

}  // namespace matter_test
