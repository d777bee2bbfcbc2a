// A build without cairo: PNG and PDF drawings say they are not available.
#include "drawing/drawing.h"

namespace drawing {

bool raster_and_pdf_available() { return false; }

std::string png_image(const Page&, std::vector<std::uint8_t>&) {
  return "this build of shxtext has no PNG drawings (it was built without cairo)";
}

std::string pdf_document(std::span<const Page>, std::vector<std::uint8_t>&) {
  return "this build of shxtext has no PDF drawings (it was built without cairo)";
}

}  // namespace drawing
