/*
 * Turns a drawing file into a small black and white picture. Load reads and binds the records,
 * Painter turns entities into strokes, and Pen carries the strokes out as straight lines. The
 * strokes run twice: a Pen without a QPainter first gathers the box they fill, then a second Pen
 * draws them through a Frame built from that box. Both passes must therefore see the same entities
 * and folders. Parts and custom shapes are drawings of their own, loaded when met and drawn by the
 * same Painter under a changed placement.
 */
#include "drawing_preview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QPainter>
#include <QPolygonF>

#include "common/text_format.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity.h"

namespace tarnivex::test {
namespace {

constexpr double kPi = 3.14159265358979;
// Pixels left free on each side of the drawn box; the previews test repeats twice this value as
// 16.
constexpr int kMargin = 8;

struct Xy {
    double X = 0;
    double Y = 0;
};

Xy At(const Point& p) { return {p.X, p.Y}; }
// Angles are in degrees and turn from X towards Y, so Polar(10, 90) is about {0, 10}.
Xy Polar(double r, double degrees) { return {r * std::cos(degrees * kPi / 180), r * std::sin(degrees * kPi / 180)}; }
Xy Plus(Xy a, Xy b) { return {a.X + b.X, a.Y + b.Y}; }

// The drawing's entities, each bound; empty when the file cannot be read.
struct Loaded {
    DrawingHeader Header;
    std::vector<DrawingEntity> Entities;
};
// `failure` is written only when loading fails; callers that simply skip an unreadable drawing
// pass nothing.
std::optional<Loaded> Load(const std::string& path, Status* failure = nullptr) {
    DrawingFile file;
    Loaded loaded;
    const auto fail = [&]() -> std::optional<Loaded> {
        if (failure) *failure = file.Failure();
        return std::nullopt;
    };
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(loaded.Header)) return fail();
    // Record 1 belongs to the header, so entities start at 2. One unreadable record gives up the
    // whole drawing instead of returning part of it.
    for (std::int32_t r = 2; r <= file.LastRecord(); ++r) {
        DrawingEntity e;
        if (!file.Read(r, e)) return fail();
        BindEntity(e, BindContext{});
        loaded.Entities.push_back(e);
    }
    return loaded;
}

// Where the drawing's millimetres fall on the picture, Y upwards.
class Frame {
public:
    Frame(double minX, double minY, double maxX, double maxY) : minX_(minX), minY_(minY) {
        // A side shorter than one millimetre counts as 1, so a flat or empty box does not lead to
        // a division by zero below.
        const double w = std::max(maxX - minX, 1.0), h = std::max(maxY - minY, 1.0);
        // The smaller ratio keeps the proportions and lets both sides fit. A box of 100 x 50 gives
        // 388 / 100 = 3.88 and 284 / 50 = 5.68, so 3.88 is taken, and the offsets 8 and 53 centre
        // it.
        scale_ = std::min((kPreviewWidth - 2 * kMargin) / w, (kPreviewHeight - 2 * kMargin) / h);
        offsetX_ = (kPreviewWidth - w * scale_) / 2;
        offsetY_ = (kPreviewHeight - h * scale_) / 2;
    }
    QPointF operator()(Xy p) const {
        // Picture rows count downwards, so Y is taken from the height: the lower left corner of
        // that 100 x 50 box lands at {8, 247}.
        return {offsetX_ + (p.X - minX_) * scale_, kPreviewHeight - offsetY_ - (p.Y - minY_) * scale_};
    }

private:
    double minX_, minY_, scale_ = 1, offsetX_ = 0, offsetY_ = 0;
};

// Draws in the drawing's millimetres, through the placement of a part or a custom shape (turned
// about its origin, then moved); without a painter it only measures what it would draw.
class Pen {
public:
    // The pen keeps bare pointers, so both objects must outlive the drawing. They are set together
    // because Line reads the frame whenever there is a painter.
    void Paint(QPainter* painter, const Frame* frame) {
        painter_ = painter;
        frame_ = frame;
    }
    struct Placement {
        Xy At;
        double Angle = 0;
    };
    void Place(Placement p) { placement_ = p; }
    Placement Placed() const { return placement_; }

    void Line(Xy a, Xy b) {
        // The ends are placed first, so the measured box is in the sheet's coordinates even inside
        // a turned part.
        a = Placed(a);
        b = Placed(b);
        if (painter_) painter_->drawLine((*frame_)(a), (*frame_)(b));
        Measure(a);
        Measure(b);
    }
    void Polygon(const std::vector<Xy>& corners) {
        // The modulo joins the last corner back to the first.
        for (std::size_t i = 0; i < corners.size(); ++i) Line(corners[i], corners[(i + 1) % corners.size()]);
    }
    // An arc about `centre` from `start` through `sweep` degrees, in short straight pieces.
    void Arc(Xy centre, double r, double start, double sweep) {
        // Pieces of at most 5 degrees: 360 gives 72 and 90 gives 18, while sweeps under 20 degrees
        // still get 4.
        const double wanted = std::ceil(std::fabs(sweep) / 5);
        // The finite test and the clamp come before the cast, because converting NaN, infinity or
        // a huge value to int is undefined. The upper bound also limits the work for an absurd
        // sweep.
        const int pieces = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 4.0, 1000.0)) : 4;
        Xy last = Plus(centre, Polar(r, start));
        for (int i = 1; i <= pieces; ++i) {
            // Each angle is worked out from `start`, not added up, so rounding does not build up
            // along the arc.
            const Xy next = Plus(centre, Polar(r, start + sweep * i / pieces));
            Line(last, next);
            last = next;
        }
    }
    void Circle(Xy centre, double r) { Arc(centre, r, 0, 360); }
    // A rectangle of `length` along `angle` and `width` across it about `centre`; an obround when
    // `round`.
    void Rectangle(Xy centre, double length, double width, double angle, bool round = false) {
        length = std::fabs(length);
        width = std::fabs(width);
        // With no length beyond the width there are no straight sides and `half` below would not
        // be positive, so a circle `width` across is drawn.
        if (round && length <= width) {
            Circle(centre, width / 2);
            return;
        }
        if (round) {
            // For 30 x 10, r is 5 and half is 10: the end arcs are centred 10 to either side, and
            // 10 + 10 + 5 + 5 gives the full 30.
            const double r = width / 2, half = length / 2 - r;
            const Xy a = Plus(centre, Polar(half, angle)), b = Plus(centre, Polar(half, angle + 180));
            Arc(a, r, angle - 90, 180);
            Arc(b, r, angle + 90, 180);
            Line(Plus(a, Polar(r, angle + 90)), Plus(b, Polar(r, angle + 90)));
            Line(Plus(a, Polar(r, angle - 90)), Plus(b, Polar(r, angle - 90)));
            return;
        }
        std::vector<Xy> corners;
        // The corners go round the rectangle in order; another order would make Polygon draw
        // diagonals.
        for (const auto& [along, across] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
            corners.push_back(Plus(centre, Plus(Polar(along * length / 2, angle), Polar(across * width / 2, angle + 90))));
        Polygon(corners);
    }
    // A tool's outline at a hit.
    void Tool(const StationRecord& tool, Xy hit) {
        const double angle = tool.Angle + tool.AngleOffset;
        const double d1 = tool.Dims(1), d2 = tool.Dims(2) > 0 ? tool.Dims(2) : tool.Dims(1);
        // An undefined tool, or one without a positive first dimension, is treated as ' ' and gets
        // the cross. Letters without a case of their own end as a circle d1 across.
        switch (tool.Defined != 0 && d1 > 0 ? tool.ShapeCode[0] : ' ') {
            case 'B':
            case 'C': Rectangle(hit, d1, d1, angle); break;
            case 'D':
            case 'E': Rectangle(hit, d1, d2, angle); break;
            case 'F': Rectangle(hit, d1, d2, angle, true); break;
            case ' ':
                // A hit without a tool: a small cross.
                Line(Plus(hit, {-2, 0}), Plus(hit, {2, 0}));
                Line(Plus(hit, {0, -2}), Plus(hit, {0, 2}));
                break;
            default: Circle(hit, d1 / 2); break;
        }
    }

    bool Measured() const { return measured_; }
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

private:
    Xy Placed(Xy p) const {
        // X runs along the turned axis and Y along the axis 90 degrees further: at angle 90, {10,
        // 0} becomes {0, 10} before the move.
        const Xy turned = Plus(Polar(p.X, placement_.Angle), Polar(p.Y, placement_.Angle + 90));
        return Plus(placement_.At, turned);
    }
    void Measure(Xy p) {
        // The first point sets the box, so the origin is not drawn into it by the zeros the fields
        // start with.
        if (!measured_) {
            MinX = MaxX = p.X;
            MinY = MaxY = p.Y;
            measured_ = true;
        }
        MinX = std::min(MinX, p.X);
        MinY = std::min(MinY, p.Y);
        MaxX = std::max(MaxX, p.X);
        MaxY = std::max(MaxY, p.Y);
    }

    QPainter* painter_ = nullptr;
    const Frame* frame_ = nullptr;
    Placement placement_;
    bool measured_ = false;
};

bool Punches(const DrawingEntity& e) { return HasPunchingTool(e); }

// A grid's hits, row by row, each row the way back of the one before.
std::vector<Xy> GridHits(const DrawingEntity& e) {
    double p = e.Params(2), q = e.Params(4), a = e.Params(10);
    int n = e.Counts(1), m = e.Counts(2);
    // Here the hits run along the second axis first. Turning by -90 and negating the step comes to
    // the same as running along a + 90, and `b` below then equals the original angle. At angle 0
    // with steps 30 and 20, each run climbs 20 in Y and the next run lies 30 further in X.
    if (e.Counts(3) != 0) {
        std::swap(p, q);
        std::swap(n, m);
        a -= 90;
        p = -p;
    }
    const double b = a + 90;
    std::vector<Xy> hits;
    Xy at = At(e.Points(1));
    // The hit before the inner loop means that a row holds at least one, even for a count of 0.
    // The limit of 500 bounds damaged counts.
    for (int row = 1; row <= std::min(m, 500); ++row) {
        hits.push_back(at);
        for (int i = 1; i < std::min(n, 500); ++i) {
            at = Plus(at, Polar(p, a));
            hits.push_back(at);
        }
        // `at` stands on the row's last hit, so the next row starts beside it and the half turn
        // leads back. From {20, 10}, 3 x 2 with steps 30 and 20 gives X 20, 50, 80 at Y 10, then
        // 80, 50, 20 at Y 30.
        at = Plus(at, Polar(q, b));
        a += 180;
    }
    return hits;
}

// The grid positions of a multipart placement, where the part's origin lands.
std::vector<Xy> PlacementGrid(const DrawingEntity& e) {
    std::vector<Xy> places;
    // A count across below 1 still means one place per row, but zero rows mean no placement at
    // all.
    const int across = std::clamp<int>(e.Counts(1), 1, 100), rows = std::clamp<int>(e.Counts(2), 0, 100);
    for (int q = 0; q < rows; ++q)
        for (int p = 0; p < across; ++p)
            places.push_back(Plus(At(e.Points(1)), Plus(Polar(p * e.Params(1), e.Params(10)), Polar(q * e.Params(2), e.Params(10) + 90))));
    return places;
}

class Painter {
public:
    Painter(Pen& pen, const PreviewFolders& folders) : pen_(pen), folders_(folders) {}

    void Entities(const std::vector<DrawingEntity>& entities) {
        const DrawingEntity* call = nullptr;
        for (const DrawingEntity& e : entities) {
            // The latest 500 serves the 510 entities after it until another 500 comes. The pointer
            // leads into `entities`, which must not change during the loop.
            if (e.EntityCode == 500) call = &e;
            else if (e.EntityCode == 510 && call != nullptr) Part(*call, e);
            else Entity(e);
        }
    }

private:
    void Entity(const DrawingEntity& e) {
        switch (e.EntityCode) {
            case kCodeLineProfile:
            case 521:
            case 522: pen_.Line(At(e.Points(1)), At(e.Points(3))); break;
            case kCodeArcProfile: pen_.Arc(At(e.Points(4)), e.Params(1), e.Params(10), e.Params(11)); break;
            case kCodeCircle:
            case kCodeSingleD:
            case kCodeDoubleD: pen_.Circle(At(e.Points(4)), e.Params(1)); break;
            case kCodeObround: pen_.Rectangle(At(e.Points(4)), e.Params(1), e.Params(2), e.Params(10), true); break;
            case kCodeRadRect:
            case kCodeRectangle: pen_.Rectangle(At(e.Points(4)), e.Params(1), e.Params(2), e.Params(10)); break;
            case kCodeSpecial:
            case kCodeLibraryShape: CustomShape(e); break;
            case kCodePunch: pen_.Tool(e.Tool, At(e.Points(4))); break;
            case kCodeLinearPattern: {
                // Without a punching tool the pattern is shown as the line between its two ends.
                if (!Punches(e)) {
                    pen_.Line(At(e.Points(5)), At(e.Points(6)));
                    break;
                }
                const int n = std::clamp<int>(e.Counts(1), 1, 1000);
                for (int i = 0; i < n; ++i) {
                    // Both ends get a hit: 5 hits lie at t = 0, 0.25, 0.5, 0.75 and 1. A single
                    // hit takes 0, as the division would be 0 / 0.
                    const double t = n == 1 ? 0 : static_cast<double>(i) / (n - 1);
                    pen_.Tool(e.Tool, {e.Points(5).X + t * (e.Points(6).X - e.Points(5).X),
                                       e.Points(5).Y + t * (e.Points(6).Y - e.Points(5).Y)});
                }
                break;
            }
            case kCodeGridPattern:
                for (const Xy& hit : GridHits(e)) pen_.Tool(e.Tool, hit);
                break;
            case kCodeArcPattern: {
                const double step = e.Params(12);
                // The start counts as a hit too: 90 with a step of 30 gives 3 steps and 4 hits. A
                // zero step, or one against the sign of the sweep, leaves just the first hit.
                const double whole = step == 0 ? 0 : std::floor(e.Params(11) / step);
                const int steps = std::isfinite(whole) ? static_cast<int>(std::clamp(whole, 0.0, 1000.0)) : 0;
                for (int i = 0; i <= steps; ++i)
                    pen_.Tool(e.Tool, Plus(At(e.Points(4)), Polar(e.Params(1), e.Params(10) + i * step)));
                break;
            }
            default: break;  // moves, stops, repositions and the like leave no mark on the part
        }
    }

    // A custom shape: its drawing in the shape library, about the shape's place.
    void CustomShape(const DrawingEntity& e) {
        const std::string name = TrimBlanks(e.Text);
        // The depth limit ends the recursion when a shape's drawing leads back to itself.
        if (folders_.Shapes.empty() || name.empty() || depth_ > 2) return;
        const auto shape = Load(folders_.Shapes + "Custom/" + name + "/0.drw");
        if (!shape) return;
        Nested(shape->Entities, {At(e.Points(4)), e.Params(10)}, nullptr);
    }

    // One placement of a part call: the part's entities of the placement's tool ("Z": every
    // tooled one) at each place of its grid, the part turned by the call's angle.
    void Part(const DrawingEntity& call, const DrawingEntity& placement) {
        std::string name = TrimBlanks(call.Text);
        std::replace(name.begin(), name.end(), '\\', '/');
        if (folders_.Jobs.empty() || name.empty() || depth_ > 2) return;
        const auto part = Load(folders_.Jobs + name + ".drw");
        if (!part) return;
        for (const Xy& place : PlacementGrid(placement)) Nested(part->Entities, {place, call.Params(10)}, &placement.Tool);
    }

    void Nested(const std::vector<DrawingEntity>& entities, Pen::Placement placement, const StationRecord* tool) {
        const Pen::Placement outer = pen_.Placed();
        // The inner place is turned by the outer angle before it is added, and the angles add up.
        // With the outer placement at {100, 0} turned 90, an inner {10, 0} lands at {100, 10}.
        pen_.Place({Plus(outer.At, Plus(Polar(placement.At.X, outer.Angle), Polar(placement.At.Y, outer.Angle + 90))),
                    outer.Angle + placement.Angle});
        ++depth_;
        for (const DrawingEntity& e : entities) {
            if (tool != nullptr) {
                if (e.Tool.Defined == 0) continue;
                const char letter = tool->ShapeCode[0];
                if (letter != 'Z' && letter != e.Tool.ShapeCode[0]) continue;
            }
            // Calls inside a nested drawing are not followed, so parts do not open further parts;
            // custom shapes inside a part still open through Entity.
            if (e.EntityCode == 500 || e.EntityCode == 510) continue;
            Entity(e);
        }
        --depth_;
        // Later siblings are drawn relative to the outer placement, so it has to be put back.
        pen_.Place(outer);
    }

    Pen& pen_;
    const PreviewFolders& folders_;
    int depth_ = 0;
};

}  // namespace

PreviewFolders FoldersOfJobDrawing(const std::string& path) {
    // For "root/jobs/M/Job/x.drw" the results are "root/jobs/M/" and "root/data/Shapes/M/".
    const std::filesystem::path job = std::filesystem::path(path).parent_path();
    const std::filesystem::path machine = job.parent_path();
    const std::filesystem::path shapes = machine.parent_path().parent_path() / "data" / "Shapes" / machine.filename();
    return {machine.string() + "/", shapes.string() + "/"};
}

Result<QImage> DrawingPreview(const std::string& path, const PreviewFolders& folders) {
    Status failure;
    const auto drawing = Load(path, &failure);
    if (!drawing) return failure;
    const double sheetX = drawing->Header.Params(kHeaderSheetX), sheetY = drawing->Header.Params(kHeaderSheetY);
    const std::vector<Xy> sheet{{0, 0}, {sheetX, 0}, {sheetX, sheetY}, {0, sheetY}};
    // What is drawn is measured first, so that all of it fits.
    Pen measure;
    // The sheet is measured as well, so the box holds it even without entities; an entity beyond
    // its edge widens the box and makes the sheet smaller in the picture.
    measure.Polygon(sheet);
    Painter(measure, folders).Entities(drawing->Entities);

    QImage image(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Width 0 is Qt's cosmetic pen, one pixel wide. The sheet is dashed to stand apart from the
    // solid entities.
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    const Frame frame(measure.MinX, measure.MinY, measure.MaxX, measure.MaxY);
    Pen pen;
    pen.Paint(&painter, &frame);
    pen.Polygon(sheet);
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    Painter(pen, folders).Entities(drawing->Entities);
    // Painting has to be finished before the image is converted.
    painter.end();
    // Black on white, one bit a pixel; the bits past a row's end, which the file keeps, are 0.
    QImage mono = image.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)}, Qt::ThresholdDither);
    for (int y = 0; y < mono.height(); ++y) {
        uchar* row = mono.scanLine(y);
        // The leftmost pixel is a byte's high bit. Rows are padded to 32 bits, so 404 pixels take
        // 52 bytes and bits 404 to 415 are cleared; left as they were, they could make equal
        // pictures differ as files.
        for (int bit = mono.width(); bit < mono.bytesPerLine() * 8; ++bit) row[bit / 8] &= static_cast<uchar>(~(0x80 >> (bit % 8)));
    }
    return mono;
}

Result<std::string> DrawingPreviewBitmap(const std::string& path, const PreviewFolders& folders) {
    const Result<QImage> image = DrawingPreview(path, folders);
    if (!image) return image.Failure();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "BMP")) return Status::Failure(path, "Preview Cannot Be Written");
    // The length is passed because a bitmap contains zero bytes.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace tarnivex::test
