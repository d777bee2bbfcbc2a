// The DXF of a page: ASCII, AutoCAD 2000 (AC1015), as small as CAD programs
// accept it: the header, the nine tables (with the entries every drawing
// has: the line types ByBlock, ByLayer and Continuous, the layer "0", the
// text style and dimension style Standard, the application ACAD, the two
// block records), the model and paper space blocks, the strokes as
// LWPOLYLINEs of the model space, and the root dictionary. A
// vertex's bulge (group 42) belongs to the piece that starts there; the
// geometry keeps it on the vertex where the piece ends, so each is written
// one vertex early. The strokes take the layer's colour as a true colour.
#include <cstdio>
#include <string>

#include "drawing/drawing.h"

namespace drawing {
namespace {

// Handles of the fixed objects; the strokes' handles follow them.
enum Handle : unsigned {
  // Handles count up from 1 in this order, so inserting an entry renumbers those after it. Zero
  // stays unused because it is written as the owner of objects that have none.
  root_dictionary = 0x1,
  group_dictionary,
  block_record_table,
  layer_table,
  line_type_table,
  model_space_record,
  paper_space_record,
  layer_zero,
  by_block,
  by_layer,
  continuous,
  model_space_block,
  model_space_end,
  paper_space_block,
  paper_space_end,
  viewport_table,
  style_table,
  standard_style,
  view_table,
  ucs_table,
  application_table,
  acad_application,
  dimension_style_table,
  standard_dimension_style,
  // Must stay last: the strokes count up from here, so a fixed object placed after it would share
  // its handle with a stroke. Its value is 25, printed as 19 in hexadecimal.
  first_stroke,
};

// Collects the file in memory as pairs of lines, a group code and then its value. Nothing checks
// the sequence, so the callers have to write the groups in the order DXF readers expect.
class Writer {
 public:
  // The value goes out as it is, so it must not contain a line break: that would shift every later
  // code and value by one line.
  void group(int code, const std::string& value) {
    out_ += std::to_string(code);
    out_ += '\n';
    out_ += value;
    out_ += '\n';
  }
  void group(int code, double value) { group(code, number(value)); }
  // Kept apart from the double overload, which prints the shortest form and would turn 100000 into
  // 1e+05, not an integer to a DXF reader.
  void integer(int code, long value) { group(code, std::to_string(value)); }
  // Handles are hexadecimal without a prefix: 25 becomes 19.
  void handle(int code, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    group(code, std::string(text));
  }
  // The y and z codes follow from the x code: point(10, x, y) writes groups 10, 20 and 30, with z
  // always 0.
  void point(int code, double x, double y) {
    group(code, x);
    group(code + 10, y);
    group(code + 20, 0.0);
  }
  // A mutable reference, so that dxf_document can move the finished text out instead of copying
  // it.
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// handle_seed has to lie above every handle in the file, since a CAD program gives out new handles
// from it. With three strokes they take 25 to 27 and the seed is 28, written 1C.
void header(Writer& w, const Page& page, unsigned handle_seed) {
  w.group(0, "SECTION");
  w.group(2, "HEADER");
  w.group(9, "$ACADVER");
  w.group(1, "AC1015");
  w.group(9, "$HANDSEED");
  w.handle(5, handle_seed);
  w.group(9, "$INSUNITS");
  w.integer(70, 0);  // unitless: drawing units
  w.group(9, "$EXTMIN");
  w.point(10, page.frame.min_x, page.frame.min_y);
  w.group(9, "$EXTMAX");
  w.point(10, page.frame.max_x, page.frame.max_y);
  w.group(0, "ENDSEC");
}

// Opens a table only; the caller writes its records and the closing ENDTAB, and keeps `entries`
// equal to the number of records that follow.
void table_start(Writer& w, const char* name, unsigned handle, int entries) {
  w.group(0, "TABLE");
  w.group(2, name);
  w.handle(5, handle);
  w.handle(330, 0);
  w.group(100, "AcDbSymbolTable");
  w.integer(70, entries);
}

// Separate from record_start because these records end at the name, without the flags in group 70.
void block_record(Writer& w, const char* name, unsigned handle) {
  w.group(0, "BLOCK_RECORD");
  w.handle(5, handle);
  w.handle(330, block_record_table);
  w.group(100, "AcDbSymbolTableRecord");
  w.group(100, "AcDbBlockTableRecord");
  w.group(2, name);
}

// Writes the groups that the symbol table records share; the caller appends those particular to
// the kind. `table` is the handle of the owning table and must match the table currently open.
void record_start(Writer& w, const char* kind, unsigned handle, unsigned table, const char* subclass,
                  const char* name) {
  w.group(0, kind);
  // Dimension styles are the exception in DXF: their handle goes in group 105 instead of 5.
  w.handle(std::string(kind) == "DIMSTYLE" ? 105 : 5, handle);
  w.handle(330, table);
  w.group(100, "AcDbSymbolTableRecord");
  w.group(100, subclass);
  w.group(2, name);
  w.integer(70, 0);
}

// All three line types are written without dashes: group 73 gives zero dash elements and group 40
// a pattern length of zero.
void line_type(Writer& w, unsigned handle, const char* name, const char* description) {
  record_start(w, "LTYPE", handle, line_type_table, "AcDbLinetypeTableRecord", name);
  w.group(3, description);
  w.integer(72, 65);
  w.integer(73, 0);
  w.group(40, 0.0);
}

void tables(Writer& w) {
  w.group(0, "SECTION");
  w.group(2, "TABLES");
  table_start(w, "VPORT", viewport_table, 0);
  w.group(0, "ENDTAB");

  table_start(w, "LTYPE", line_type_table, 3);
  line_type(w, by_block, "ByBlock", "");
  line_type(w, by_layer, "ByLayer", "");
  line_type(w, continuous, "Continuous", "Solid line");
  w.group(0, "ENDTAB");

  table_start(w, "LAYER", layer_table, 1);
  record_start(w, "LAYER", layer_zero, layer_table, "AcDbLayerTableRecord", "0");
  w.integer(62, 7);
  w.group(6, "Continuous");
  w.group(0, "ENDTAB");

  table_start(w, "STYLE", style_table, 1);
  record_start(w, "STYLE", standard_style, style_table, "AcDbTextStyleTableRecord", "Standard");
  w.group(40, 0.0);
  w.group(41, 1.0);
  w.group(50, 0.0);
  w.integer(71, 0);
  w.group(42, 2.5);
  w.group(3, "txt");
  w.group(4, "");
  w.group(0, "ENDTAB");

  table_start(w, "VIEW", view_table, 0);
  w.group(0, "ENDTAB");
  table_start(w, "UCS", ucs_table, 0);
  w.group(0, "ENDTAB");

  table_start(w, "APPID", application_table, 1);
  record_start(w, "APPID", acad_application, application_table, "AcDbRegAppTableRecord", "ACAD");
  w.group(0, "ENDTAB");

  table_start(w, "DIMSTYLE", dimension_style_table, 1);
  // This table alone carries a second subclass marker, between its entry count and its first
  // record.
  w.group(100, "AcDbDimStyleTable");
  record_start(w, "DIMSTYLE", standard_dimension_style, dimension_style_table, "AcDbDimStyleTableRecord", "Standard");
  w.group(0, "ENDTAB");

  table_start(w, "BLOCK_RECORD", block_record_table, 2);
  block_record(w, "*Model_Space", model_space_record);
  block_record(w, "*Paper_Space", paper_space_record);
  w.group(0, "ENDTAB");
  w.group(0, "ENDSEC");
}

// Writes the start and end of a block with nothing between them; both are owned by `record`. The
// name must be the one that block_record gave the same record. The strokes are not put here but in
// the ENTITIES section, tied to the model space by their owner handle.
void block(Writer& w, const char* name, unsigned handle, unsigned end_handle, unsigned record) {
  w.group(0, "BLOCK");
  w.handle(5, handle);
  w.handle(330, record);
  w.group(100, "AcDbEntity");
  w.group(8, "0");
  w.group(100, "AcDbBlockBegin");
  w.group(2, name);
  w.integer(70, 0);
  w.point(10, 0, 0);
  w.group(3, name);
  w.group(1, "");
  w.group(0, "ENDBLK");
  w.handle(5, end_handle);
  w.handle(330, record);
  w.group(100, "AcDbEntity");
  w.group(8, "0");
  w.group(100, "AcDbBlockEnd");
}

void blocks(Writer& w) {
  w.group(0, "SECTION");
  w.group(2, "BLOCKS");
  block(w, "*Model_Space", model_space_block, model_space_end, model_space_record);
  block(w, "*Paper_Space", paper_space_block, paper_space_end, paper_space_record);
  w.group(0, "ENDSEC");
}

void polyline(Writer& w, const geometry::Stroke& stroke, const Layer& layer, unsigned handle) {
  const std::vector<geometry::Vertex>& v = stroke.vertices;
  w.group(0, "LWPOLYLINE");
  w.handle(5, handle);
  w.handle(330, model_space_record);
  w.group(100, "AcDbEntity");
  w.group(8, "0");
  // Packs the colour as 0xRRGGBB: orange (255, 165, 0) gives 16711680 + 42240 + 0 = 16753920.
  w.integer(420, (long{layer.colour.red} << 16) | (long{layer.colour.green} << 8) | layer.colour.blue);
  w.group(100, "AcDbPolyline");
  w.integer(90, static_cast<long>(v.size()));
  // The polyline is never flagged as closed; a closed stroke closes because its last vertex
  // repeats the first.
  w.integer(70, 0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    w.group(10, v[i].x);
    w.group(20, v[i].y);
    // For vertices A, B, C with bulges 0, 1, 0 the 42 follows A's coordinates, making A to B a
    // half circle. The last vertex gets none, as no piece starts there, and a bulge on the first
    // vertex is ignored. Straight pieces leave the group out.
    if (i + 1 < v.size() && v[i + 1].bulge != 0) w.group(42, v[i + 1].bulge);
  }
}

// The root dictionary has no owner and one entry, ACAD_GROUP, which points to an empty dictionary
// owned by the root. The handles in groups 350 and 330 have to agree in both directions.
void objects(Writer& w) {
  w.group(0, "SECTION");
  w.group(2, "OBJECTS");
  w.group(0, "DICTIONARY");
  w.handle(5, root_dictionary);
  w.handle(330, 0);
  w.group(100, "AcDbDictionary");
  w.group(3, "ACAD_GROUP");
  w.handle(350, group_dictionary);
  w.group(0, "DICTIONARY");
  w.handle(5, group_dictionary);
  w.handle(330, root_dictionary);
  w.group(100, "AcDbDictionary");
  w.group(0, "ENDSEC");
}

// A layer's strokes and its labels' strokes.
std::vector<geometry::Stroke> all_strokes(const Layer& layer) {
  std::vector<geometry::Stroke> strokes = layer.strokes;
  // Without a font the labels have no shapes to draw and are left out.
  if (layer.font) {
    for (const Label& label : layer.labels) {
      const std::vector<geometry::Stroke> more = label_strokes(*layer.font, label);
      strokes.insert(strokes.end(), more.begin(), more.end());
    }
  }
  return strokes;
}

}  // namespace

// Strokes are gathered before anything is written because the header, which comes first, needs
// their total for the handle seed. That total includes the strokes of labels.
std::string dxf_document(const Page& page) {
  std::vector<std::vector<geometry::Stroke>> layers;
  std::size_t strokes = 0;
  for (const Layer& layer : page.layers) {
    layers.push_back(all_strokes(layer));
    strokes += layers.back().size();
  }
  Writer w;
  header(w, page, first_stroke + static_cast<unsigned>(strokes));
  tables(w);
  blocks(w);
  w.group(0, "SECTION");
  w.group(2, "ENTITIES");
  unsigned handle = first_stroke;
  for (std::size_t i = 0; i < page.layers.size(); ++i) {
    // layers[i] holds the strokes of page.layers[i], which supplies the colour. Handles run on
    // across layers, so none repeats and the last stays one below the seed.
    for (const geometry::Stroke& stroke : layers[i]) polyline(w, stroke, page.layers[i], handle++);
  }
  w.group(0, "ENDSEC");
  objects(w);
  w.group(0, "EOF");
  return std::move(w.text());
}

}  // namespace drawing
