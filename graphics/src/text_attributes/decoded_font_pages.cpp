/*
 * Decodes each coded font page once into one byte per texel and hands out spans into that buffer.
 * The store is searched under the mutex by coded pointer, coded size and texel count. A miss
 * decodes the page and appends a heap-allocated entry that is never removed, so earlier spans stay
 * valid as the vector grows.
 */
#include "text_attributes/decoded_font_pages.h"

#include <memory>
#include <mutex>
#include <vector>

#include "text_attributes/font_pages.h"

namespace {

struct decoded_page {
  const std::uint8_t* coded;
  std::size_t coded_size;
  std::vector<std::uint8_t> texels;
};

// Guarded by store_lock; a page once decoded is never changed or freed, so its texels are read
// without the lock.
std::mutex store_lock;
std::vector<std::unique_ptr<decoded_page>> store;

}  // namespace

std::span<const std::uint8_t> vgl_decoded_font_page(const vgl_run_cache_page& page) {
  if (page.coded == nullptr) {
    return {};
  }
  const std::lock_guard lock(store_lock);
  for (const auto& kept : store) {
    // The same coded bytes with another width times height count as a different page and are
    // decoded again.
    if (kept->coded == page.coded && kept->coded_size == page.coded_size &&
        kept->texels.size() == std::size_t{page.width} * page.height) {
      return kept->texels;
    }
  }
  auto decoded = std::make_unique<decoded_page>(decoded_page{
      page.coded, page.coded_size, std::vector<std::uint8_t>(std::size_t{page.width} * page.height)});
  vgl_decode_font_page({page.coded, page.coded_size}, decoded->texels, decoded->texels.size());
  store.push_back(std::move(decoded));
  return store.back()->texels;
}
