#include "ScrollingCaptureAppendDecision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using Direction = ScrollingCaptureMergeDirection;
using Path = ScrollingCaptureAlignmentPath;
using Kind = ScrollingCaptureStitchOutcome::Kind;

ScrollingCaptureStitcher::AppendDecision::AppendDecision(ScrollingCaptureStitcher& stitcher,
                                                         const AppendRequest& request,
                                                         const RasterImage& previous,
                                                         const RasterImage& current, Clock::time_point& clock,
                                                         const AheadEstimate* ahead)
    : m_s(stitcher), m_request(request), P(previous), C(current), m_clock(clock), m_ahead(ahead) {
    if (request.expectedSignedDelta)
        E = std::abs(*request.expectedSignedDelta);
}

ScrollingCaptureStitchUpdate ScrollingCaptureStitcher::AppendDecision::decide() {
    if (auto back = refuseTheWayBack())
        return *back;
    measureBands();
    estimateShift();
    compareUnshifted();
    chooseDirections();
    if (auto same = refuseTheSameScreen())
        return *same;
    searchMatch();
    preferAgreeingEstimate();
    followSideways();
    takeShortEndStep();
    judgeExactShifts();
    matchExactSideways();
    matchUnderNewTopBar();
    m_s.m_timings.searches = lap(m_clock);
    if (auto refused = refuseUnproven())
        return *refused;
    return take();
}

double ScrollingCaptureStitcher::AppendDecision::lap(Clock::time_point& from) {
    return ScrollingCaptureStitcher::lapMilliseconds(from);
}

std::optional<ScrollingCaptureStitchUpdate> ScrollingCaptureStitcher::AppendDecision::refuseTheWayBack() {
    // Once the direction is known, a frame the caller saw move the other way shows rows already
    // stitched: periodic content (table rows) would otherwise match it one period on and append
    // those rows a second time.
    const auto& signedDelta = m_request.expectedSignedDelta;
    if (signedDelta && ((m_s.m_mergeDirection == Direction::appendFromBottom && *signedDelta < 0) ||
                        (m_s.m_mergeDirection == Direction::appendFromTop && *signedDelta > 0)))
        return m_s.currentUpdate(ScrollingCaptureStitchOutcome::of(Kind::ignoredNoMovement),
                                 m_request.renderMergedImage, false,
                                 m_s.debugInfo(std::nullopt, Path::noMovement, std::nullopt, std::nullopt));
    return std::nullopt;
}

void ScrollingCaptureStitcher::AppendDecision::measureBands() {
    m_bands = m_s.bandsFor(P, C);
    const auto& refused = m_s.m_lastRefusedRaster;
    if (refused && refused->width == C.width && refused->height == C.height)
        m_refused = refused;
    m_s.m_lastRefusedRaster = C; // until it is taken
    m_s.m_timings.bands = lap(m_clock);
}

void ScrollingCaptureStitcher::AppendDecision::estimateShift() {
    // Made when the frame was prepared, against this last frame: the same answer.
    if (m_ahead && m_ahead->bands == m_bands)
        V = m_ahead->estimate;
    else
        V = m_s.estimateVisionAlignment(P, C, m_bands);
    m_s.m_timings.estimate = lap(m_clock);
    m_matchingExpected = E;
    if (m_request.allowsSettledPartialStep && E && V && V->agreementCount >= 2 && V->deltaPixels >= 1 &&
        V->deltaPixels < *E)
        m_matchingExpected = V->deltaPixels;
}

void ScrollingCaptureStitcher::AppendDecision::compareUnshifted() {
    D = contentDifference(P, C, m_bands);
    m_fine.emplace(P, C, m_bands);
    // Frames alike on every second row may still have moved by one row (content drawn in runs of
    // two rows or more): they are the same screen only where every row agrees as well.
    if (D < floor())
        D = std::max(D, fine(Direction::appendFromBottom, 0));
    m_content = P.height - m_bands.header - m_bands.footer;
    // Rows that changed between the last frame refused and this one where nothing else did (a
    // spinner, a caret, a picture that came in, seen again at the same place): whatever the page
    // does, they tell nothing of its movement, and are left out of the rows compared. The rows
    // around them go too: what turns is drawn over parts that stay (a spinner's disc). One place
    // only where rows with detail stayed as they were: a sparse page that moved changed just
    // its few rows of text.
    std::pair<int, int>& animated = m_animatedRows;
    if (m_refused) {
        const ScrollingCaptureExactRows still(*m_refused, C, m_bands, true);
        const int rows = still.comparedRows();
        const int first = still.firstComparedRow();
        constexpr int stillRowsWithDetail = 8;
        int detailed = 0;
        for (int y = m_bands.header; y < P.height - m_bands.footer && detailed < stillRowsWithDetail; ++y)
            if (y < first || y >= first + rows) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(C.pixels() + y * C.bytesPerRow);
                detailed += std::any_of(row + 1, row + C.width, [&](std::uint32_t p) { return p != row[0]; });
            }
        if (!still.identical() && rows <= m_content / 4 && detailed >= stillRowsWithDetail)
            animated = {std::max(first - rows / 2, m_bands.header),
                        std::min(first + rows + rows / 2, P.height - m_bands.footer)};
    }
    // A short view keeps its edge rows: rows that happen to agree unshifted at its edges (a blank
    // line) would leave too few to hold any step it takes.
    m_exact.emplace(P, C, m_bands, m_content >= shortView, animated);
    // Rows that differ unshifted: frames equal on every row are the same screen; frames that
    // differ on many rows moved, or changed, whatever the sampled difference says.
    m_unshiftedRows = m_exact->differingRows(Direction::appendFromBottom, 0, m_content);
    // A frame that differs from the last one taken in a block of rows alone: what changed there
    // may change in place, and is kept for judging a frame that shows that screen again.
    if (!m_exact->identical() && m_exact->comparedRows() <= m_content / 2) {
        auto& changed = m_s.m_changedInPlaceRows;
        const std::pair<int, int> now{m_exact->firstComparedRow(),
                                      m_exact->firstComparedRow() + m_exact->comparedRows()};
        changed = changed.first < changed.second
                      ? std::pair{std::min(changed.first, now.first), std::max(changed.second, now.second)}
                      : now;
    }
    m_s.m_timings.frameDifference = lap(m_clock);
}

void ScrollingCaptureStitcher::AppendDecision::chooseDirections() {
    // Until the direction resolves it comes from the sign of the step the caller expects; without
    // one both are tried and the better kept.
    const auto& signedDelta = m_request.expectedSignedDelta;
    if (m_s.m_mergeDirection != Direction::unresolved)
        m_directions = {m_s.m_mergeDirection};
    else if (signedDelta && *signedDelta < 0)
        m_directions = {Direction::appendFromTop};
    else if (signedDelta && *signedDelta > 0)
        m_directions = {Direction::appendFromBottom};
    else
        m_directions = {Direction::appendFromBottom, Direction::appendFromTop};
}

double ScrollingCaptureStitcher::AppendDecision::fine(Direction direction, int deltaY, int sideways) {
    return (*m_fine)(direction, deltaY, sideways);
}

bool ScrollingCaptureStitcher::AppendDecision::isExact(const Match& m) {
    return fine(m.direction, m.deltaY) < floor();
}

std::optional<ScrollingCaptureStitchUpdate> ScrollingCaptureStitcher::AppendDecision::refuseTheSameScreen() {
    m_fast = m_s.bestMatch(P, C, m_bands, m_matchingExpected, std::nullopt, MatchSearchMode::guided,
                           m_directions, 0, &*m_fine);
    // Equal on every row: the same screen, whatever shift repeating content also matches at.
    if (m_exact->identical())
        return outcome(m_fast ? Result::sameScreenMatched : Result::sameScreen, m_fast,
                       Path::duplicateBoundary);
    if (!m_fast && D < floor() && !hasStrongVisionMovement(V) && m_unshiftedRows <= m_content / 6)
        return outcome(Result::sameScreen, std::nullopt, Path::duplicateBoundary);
    return std::nullopt;
}

void ScrollingCaptureStitcher::AppendDecision::searchMatch() {
    m_path = Path::fastGuided;
    bool recovery = false;
    if (shouldValidateFastGuidedMatch(m_fast, V)) {
        if (auto guided = m_s.bestMatch(P, C, m_bands, m_matchingExpected, V, MatchSearchMode::guided,
                                        m_directions, 0, &*m_fine)) {
            m_match = guided;
            m_path = Path::guidedVision;
        } else if (m_fast && !fastGuidedMatchDisagreesWithVision(m_fast, V)) {
            m_match = m_fast;
        } else {
            recovery = true;
        }
    } else if (m_fast) {
        m_match = m_fast;
    } else {
        recovery = true;
    }
    if (recovery) {
        m_match = m_s.bestMatch(P, C, m_bands, E, V, MatchSearchMode::recovery, m_directions, 0, &*m_fine);
        m_path = Path::recoveryVision;
    }
}

std::optional<ScrollingCaptureStitcher::Match>
ScrollingCaptureStitcher::AppendDecision::pixelMatch(Direction direction, int deltaY) const {
    const auto metrics = overlapMetrics(P, C, direction, deltaY, m_bands);
    if (!metrics)
        return std::nullopt;
    Match m = matchOf(direction, deltaY, *metrics);
    m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided);
    return m;
}

void ScrollingCaptureStitcher::AppendDecision::preferAgreeingEstimate() {
    // Shift estimates that agree can place a shift the sampled bands missed on sparse content,
    // where bands of blank rows match at many shifts and the prior picks among them: the frames
    // are exact screen pixels, so whichever of the two compares better on every row is kept.
    if (!m_match || !V || V->agreementCount < 2 || m_match->deltaY == V->deltaPixels)
        return;
    double closest = fine(m_match->direction, m_match->deltaY);
    std::optional<int> better;
    for (int d = V->deltaPixels - 2; d <= V->deltaPixels + 2; ++d)
        if (const double score = fine(m_match->direction, d); score + 1e-9 < closest) {
            closest = score;
            better = d;
        }
    if (!better)
        return;
    if (const auto metrics = overlapMetrics(P, C, m_match->direction, *better, m_bands)) {
        Match m = matchOf(m_match->direction, *better, *metrics);
        // Judged on the pixels and the estimates alone: the step priors are what held the search
        // away from it (a step of 326 after one of 154 costs more than an exact match's margin).
        m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided) +
                       m_s.priorPenalty(*better, std::nullopt, V, MatchSearchMode::recovery);
        if (isAcceptable(m, E, V, MatchSearchMode::guided) && overlapHasDetail(C, m, m_bands))
            m_match = m;
    }
}

void ScrollingCaptureStitcher::AppendDecision::followSideways() {
    // A page that also moved sideways (a pixel or three as the scroll wheel rocks) matches no
    // band column for column, or only loosely at its true step. Where no match is exact, the
    // columns are matched again shifted sideways at the steps the estimates agree on and the one
    // the search found, but only where that shift makes the rows at the step all but exact (the
    // frames are screen pixels) and the match found then keeps to that step: periodic pages
    // (table cells) match loosely at many shifts.
    if (m_match && isExact(*m_match))
        return;
    constexpr int maxSideways = 6;
    constexpr double exactRows = 1.5;
    std::vector<int> steps;
    if (V && V->agreementCount >= 2)
        steps.push_back(V->deltaPixels);
    if (m_match && (steps.empty() || steps.front() != m_match->deltaY))
        steps.push_back(m_match->deltaY);
    int sideways = 0;
    int sidewaysStep = 0;
    Direction sidewaysDirection = m_directions.front();
    double closest = std::numeric_limits<double>::max();
    for (int step : steps)
        for (Direction direction : m_directions)
            for (int s = -maxSideways; s <= maxSideways; ++s)
                if (const double score = fine(direction, step, s); score + 1e-9 < closest) {
                    closest = score;
                    sideways = s;
                    sidewaysStep = step;
                    sidewaysDirection = direction;
                }
    if (sideways == 0 || closest >= exactRows)
        return;
    const std::optional<int> guide =
        V && V->deltaPixels == sidewaysStep ? std::optional<int>(E) : std::optional<int>(sidewaysStep);
    const auto shifted = m_s.bestMatch(P, C, m_bands, guide, V, MatchSearchMode::recovery,
                                       {sidewaysDirection}, sideways, &*m_fine);
    if (shifted && std::abs(shifted->deltaY - sidewaysStep) <= 2) {
        m_sideways = sideways;
        m_match = shifted;
        m_path = Path::recoveryVision;
    }
}

void ScrollingCaptureStitcher::AppendDecision::takeShortEndStep() {
    // A page that reaches its end moves only the rows it had left: often fewer than any shift the
    // searches look at, or the estimate can see. Where the frames differ unshifted and nothing was
    // found that matches on every row, the only short shift that does is the movement.
    if (D < floor() || (m_match && isExact(*m_match)))
        return;
    if (auto shortShift =
            m_s.soleExactShift(P, C, m_bands, m_directions,
                               shortestSearchedShift(P.height - m_bands.header - m_bands.footer), *m_fine);
        shortShift && m_exact->differingRows(shortShift->direction, shortShift->deltaY, 0) == 0) {
        m_match = shortShift;
        m_path = Path::recoveryVision;
    }
}

void ScrollingCaptureStitcher::AppendDecision::judgeExactShifts() {
    // The shifts at which every row matches decide where there are any: one is the movement,
    // whatever the priors preferred; several are content that repeats (rows of one text), where
    // only an expected step that names one of them may choose, and otherwise nothing is taken.
    // Without one, a match that other shifts compare about as well as is such a repeat too,
    // its true shift out of reach: refused rather than appended at the wrong place.
    // The overlap an exact match needs: a short view holds a line or two of it.
    const int rows = m_exact->comparedRows();
    const int exactReach = rows - (m_content < shortView ? std::max(16, rows / 4) : std::max(32, rows / 8));
    m_exactReach = exactReach;
    if (exactReach < 1)
        return;
    std::vector<std::pair<Direction, int>> exactShifts;
    for (Direction direction : m_directions)
        for (int d : m_exact->exactShifts(direction, exactReach, 8))
            exactShifts.emplace_back(direction, d);
    if (exactShifts.empty())
        exactShifts = m_content < shortView ? exactShiftsBetweenStillEdges() : exactShiftsOverBlankEdges();
    // Something that turns in place over the page (a spinner) spoils the rows it covers at every
    // shift. Where nothing else was found, the one shift at which every row matches but for a
    // narrow window of columns is the movement; several are content that repeats.
    if (exactShifts.empty() && !m_match) {
        std::vector<std::pair<Direction, int>> beside;
        const int window = std::max(8, m_exact->comparedColumns() / 8);
        for (Direction direction : m_directions)
            for (int d : m_exact->shiftsMatchingBeside(direction, exactReach, window, 2))
                beside.emplace_back(direction, d);
        if (beside.size() == 1)
            exactShifts = beside;
    }
    m_exactShiftCount = int(exactShifts.size());
    std::optional<std::pair<Direction, int>> chosen;
    if (exactShifts.size() == 1) {
        chosen = exactShifts.front();
    } else if (exactShifts.size() > 1) {
        m_periodic = true;
        if (E && *E >= 1) {
            // Named only when it lies clearly nearer to one of them than to any other.
            std::sort(exactShifts.begin(), exactShifts.end(), [&](const auto& a, const auto& b) {
                return std::abs(a.second - *E) < std::abs(b.second - *E);
            });
            const int nearest = std::abs(exactShifts[0].second - *E);
            const int next = std::abs(exactShifts[1].second - *E);
            if (nearest <= std::max(*E / 10, 2) && next > 3 * std::max(nearest, 2)) {
                chosen = exactShifts[0];
                m_periodic = false;
            }
        }
    } else if (m_match) {
        const double own = m_match->pixelScore;
        const double alike = own + std::max(0.75, 0.5 * own);
        for (int d = 1; d <= exactReach && !m_periodic; ++d)
            if (std::abs(d - m_match->deltaY) >= 8)
                if (const auto m = overlapMetrics(P, C, m_match->direction, d, m_bands, m_sideways);
                    m && m->pixelScore <= alike)
                    m_periodic = overlapHasDetail(C, *pixelMatch(m_match->direction, d), m_bands);
    }
    if (chosen) {
        if (!m_match || m_match->direction != chosen->first || m_match->deltaY != chosen->second) {
            m_match = pixelMatch(chosen->first, chosen->second);
            // A short view's overlap can be too low for the sampled bands and still hold the
            // rows the comparison above needs: every one of them matched.
            if (!m_match && m_content < shortView) {
                Match m = matchOf(chosen->first, chosen->second, {0, 1, 1, 0, 0});
                m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided);
                m_match = m;
            }
            m_path = Path::recoveryVision;
        }
        m_exactMatch = m_match.has_value();
    }
}

std::vector<std::pair<ScrollingCaptureMergeDirection, int>>
ScrollingCaptureStitcher::AppendDecision::exactShiftsBetweenStillEdges() {
    // A short view keeps the rows at its edges that agree unshifted, but where they are a bar
    // that stays (a header the band detection missed at that height) no shift matches with them:
    // the view is compared again without them, on the same terms, and a shift found there is
    // taken with those rows as the bands.
    std::vector<std::pair<Direction, int>> shifts;
    if (m_content >= shortView || m_exact->identical())
        return shifts;
    ScrollingCaptureExactRows inner(P, C, m_bands, true);
    const int rows = inner.comparedRows();
    const int reach = rows - std::max(16, rows / 4);
    if (rows == m_exact->comparedRows() || reach < 1)
        return shifts;
    for (Direction direction : m_directions)
        for (int d : inner.exactShifts(direction, reach, 2))
            shifts.emplace_back(direction, d);
    if (!shifts.empty()) {
        const int top = inner.firstComparedRow();
        const int bottom = P.height - top - rows;
        m_bands.header = std::max(m_bands.header, top);
        m_bands.footer = std::max(m_bands.footer, bottom);
        m_content = P.height - m_bands.header - m_bands.footer;
        m_exactReach = reach;
    }
    return shifts;
}

std::vector<std::pair<ScrollingCaptureMergeDirection, int>>
ScrollingCaptureStitcher::AppendDecision::exactShiftsOverBlankEdges() {
    // Blank rows at the edges of a tall view agree unshifted as a bar that stays does, and are
    // left out with it; on a sparse page a long step has most of its overlap among them, past the
    // shifts the rows left can judge. Where no shift matched there, the whole view is compared.
    std::vector<std::pair<Direction, int>> shifts;
    if (m_exact->identical())
        return shifts;
    const ScrollingCaptureExactRows whole(P, C, m_bands, false, m_animatedRows);
    const int rows = whole.comparedRows();
    const int reach = rows - std::max(32, rows / 8);
    if (rows == m_exact->comparedRows() || reach <= m_exactReach)
        return shifts;
    for (Direction direction : m_directions)
        for (int d : whole.exactShifts(direction, reach, 2))
            shifts.emplace_back(direction, d);
    if (!shifts.empty()) {
        m_exactReach = reach;
        m_overWholeView = true;
    }
    return shifts;
}

void ScrollingCaptureStitcher::AppendDecision::matchExactSideways() {
    // A page that rocks a pixel or a few sideways as it scrolls matches on no row column for
    // column, and where the shift estimate is off by a row or missing the loose search above
    // finds nothing to shift. Where no shift matched on every row, the frame is compared shifted
    // sideways too: the one shift and offset at which every row matches is the movement; several
    // are content that repeats, and none is taken.
    if (m_exactMatch || m_exactShiftCount > 0 || m_exactReach < 1 || m_exact->identical() || D < floor())
        return;
    struct Found {
        Direction direction;
        int deltaY;
        int sideways;
    };
    std::optional<Found> found;
    bool several = false;
    // Adds the shifts at which every row matches in these columns; false once there are several
    // (the rows taken come from this frame whatever the offset, so only the shift counts).
    const auto soleShift = [&](const ScrollingCaptureExactRows& rows, int sideways) {
        for (Direction direction : m_directions)
            for (int d : rows.exactShifts(direction, m_exactReach, 2)) {
                several = several || (found && (found->direction != direction || found->deltaY != d));
                found = Found{direction, d, sideways};
            }
        return !several;
    };
    for (int offset = 1; offset <= ScrollingCaptureExactRows::maxSideways; ++offset)
        for (const int sideways : {offset, -offset})
            if (!soleShift(ScrollingCaptureExactRows(*m_exact, sideways), sideways))
                return;
    // A scroll bar at a side of the view: its thumb moves with the page, so no row matches
    // whole; the view without a strip at that side may.
    const int strip = std::max(C.width / 12, 8);
    if (!found && m_exact->comparedColumns() >= 4 * strip)
        for (const auto& [leading, trailing] : {std::pair{0, strip}, std::pair{strip, 0}})
            if (!soleShift(ScrollingCaptureExactRows(*m_exact, leading, trailing), 0))
                return;
    if (found)
        takeExactShift(found->direction, found->deltaY, found->sideways, false);
}

bool ScrollingCaptureStitcher::AppendDecision::takeExactShift(Direction direction, int deltaY, int sideways,
                                                              bool evenWithoutBands) {
    const auto metrics = overlapMetrics(P, C, direction, deltaY, m_bands, sideways);
    if (!metrics && !evenWithoutBands)
        return false;
    Match m = matchOf(direction, deltaY, metrics.value_or(OverlapMetrics{0, 1, 1, 0, 0}));
    m.totalScore = m.pixelScore + consistencyPenalty(m, MatchSearchMode::guided);
    m_match = m;
    m_sideways = sideways;
    m_path = Path::recoveryVision;
    m_exactMatch = true;
    m_periodic = false;
    return true;
}

void ScrollingCaptureStitcher::AppendDecision::matchUnderNewTopBar() {
    // A bar that sticks to the top of the view once scrolled to (a table's heading) covers rows
    // that showed content in the last frame taken, so no shift matches on every row, and a band
    // seen only between two frames that both show it comes too late where it is the first. The
    // one shift at which every row below a few at the top matches is the movement; those rows
    // are the bar, a band from here on. Several such shifts are content that repeats.
    if (m_exactMatch || m_exactShiftCount > 0 || m_exactReach < 1 || m_exact->identical() || D < floor() ||
        std::ranges::find(m_directions, Direction::appendFromBottom) == m_directions.end())
        return;
    struct Found {
        int deltaY;
        int over;
        int sideways;
    };
    std::optional<Found> found;
    bool several = false;
    const int rows = m_exact->comparedRows();
    const auto look = [&](const ScrollingCaptureExactRows& exact, int sideways) {
        for (int d = 1; d <= m_exactReach && !several; ++d)
            if (const auto over = exact.rowsOverExactShift(d, rows / 4, std::max(16, (rows - d) / 2))) {
                several = found && found->deltaY != d;
                found = Found{d, *over, sideways};
            }
        return !several;
    };
    if (!look(*m_exact, 0))
        return;
    for (int offset = 1; !found && offset <= ScrollingCaptureExactRows::maxSideways; ++offset)
        for (const int sideways : {offset, -offset})
            if (!look(ScrollingCaptureExactRows(*m_exact, sideways), sideways))
                return;
    if (!found)
        return;
    m_bands.header = std::max(m_bands.header, m_exact->firstComparedRow() + found->over);
    m_content = P.height - m_bands.header - m_bands.footer;
    // The rows below the bar can be too few for the sampled bands and still all match.
    takeExactShift(Direction::appendFromBottom, found->deltaY, found->sideways, true);
}

bool ScrollingCaptureStitcher::AppendDecision::isExactShortStep() {
    // A step short of what was hinted (the page's end, or a click that scrolls less than thought)
    // is no contradiction where every row matches at it and at no shorter shift.
    if (!(m_request.allowsSettledPartialStep || m_request.expectedDeltaIsHint) || m_match->deltaY >= *E ||
        D < floor())
        return false;
    const auto sole = m_s.soleExactShift(P, C, m_bands, {m_match->direction}, m_match->deltaY, *m_fine);
    return sole && sole->deltaY == m_match->deltaY;
}

std::optional<ScrollingCaptureStitchUpdate> ScrollingCaptureStitcher::AppendDecision::refuseUnproven() {
    if (m_periodic) {
        ++m_s.m_matchNotFoundCount;
        auto update =
            outcome(m_match ? Result::contradicted : Result::notFound, m_match, Path::alignmentFailed);
        update.safety.reason = QStringLiteral("periodic-content");
        return update;
    }
    if (E && *E >= 1 && m_match && !(m_exactMatch && m_request.expectedDeltaIsHint) &&
        !isVerifiedSettledPartialMatch(*m_match, *E, V, m_request.allowsSettledPartialStep) &&
        stronglyContradictsKnownStep(*m_match, *E, V, m_request.expectedDeltaIsHint) && !isExactShortStep()) {
        ++m_s.m_matchNotFoundCount;
        return outcome(Result::contradicted, m_match, Path::alignmentFailed);
    }
    // Differences on many rows are no repeated screen, however alike the samples.
    if (!m_exactMatch && m_unshiftedRows <= m_content / 6 && m_s.isLikelyDuplicateBoundary(D, m_match, E, V))
        return outcome(Result::sameScreenMatched, m_match, Path::duplicateBoundary);
    if (!m_match) {
        ++m_s.m_matchNotFoundCount;
        return outcome(Result::notFound, m_match, Path::alignmentFailed);
    }
    // Fewer than 40 columns to compare (a narrow view with a border) show too little for a match
    // that is not exact on every row: blank rows there match at any shift.
    const auto columns = matchingColumnBounds(C.width, m_bands.leading, m_bands.trailing);
    const bool narrow = !columns || columns->second - columns->first < 40;
    if (!m_exactMatch && (narrow || isUncorroboratedWeakMatch(*m_match, V))) {
        ++m_s.m_matchNotFoundCount;
        return outcome(Result::weak, m_match, Path::alignmentFailed);
    }
    return std::nullopt;
}

bool ScrollingCaptureStitcher::AppendDecision::sameScreenProvesStandstill() {
    const int rows = P.height - m_bands.header - m_bands.footer;
    const int reach = rows - (rows < shortView ? std::max(16, rows / 4) : std::max(32, rows / 8));
    // Rows that changed in place since the last frame taken (a spinner turning over a blank
    // page) are no detail that a step would move, nor are the rows around them (what turns is
    // drawn over parts that stay, a spinner's disc).
    const auto& changed = m_s.m_changedInPlaceRows;
    const int block = changed.second - changed.first;
    const std::pair<int, int> changing{changed.first - block / 2, changed.second + block / 2};
    // Across the whole width: columns that stay the same between frames of rows of one text (the
    // "line 04" of numbered lines) are kept as side bands, and what is left can repeat where the
    // rows do not.
    const Bands rowsAlone{m_bands.header, m_bands.footer, 0, 0};
    return reach < 1 || !ScrollingCaptureExactRows::repeatShift(P, rowsAlone, reach, changing);
}

ScrollingCaptureStitchUpdate ScrollingCaptureStitcher::AppendDecision::take() {
    ScrollingCaptureStitcher& s = m_s;
    // Rows of one text stepped by whole rows look static down to the band detection's limit,
    // which then sees no bar at all. Where every row below the still ones at the entering edge
    // matched and those show detail, they are a bar that stays: stitched as content, each slice
    // would carry a copy of it in place of as many rows of the page.
    if (m_exactMatch && !m_overWholeView) {
        const bool fromTop = m_match->direction == Direction::appendFromTop;
        int& band = fromTop ? m_bands.header : m_bands.footer;
        band = std::max(band, m_exact->stillEdgeWithDetail(fromTop));
    }
    if (s.m_mergeDirection == Direction::unresolved) {
        s.m_mergeDirection = m_match->direction;
        s.m_bands = m_bands;
        if (s.m_baseRaster)
            s.bootstrapContentSlices(*s.m_baseRaster);
        s.m_baseRaster.reset();
    }
    // A band not seen, or seen shorter, when the direction resolved (a header that turns sticky
    // later) is kept from this frame on, so its rows are not stitched in again with every frame.
    // It is stored only once the frame is taken: the entering band is cut from the last frame
    // taken, and a band seen on a refused frame would repeat rows of the last one already stitched.
    const Bands previousBands = s.m_bands;
    s.m_bands = m_bands;

    // New rows of C: the ones contiguous with what is stitched (they start where the last slice
    // ended) up to the entering band as it is now.
    const std::int64_t newRows = std::int64_t(m_match->deltaY) + s.m_appendedEdgeBand - s.enteringBand();
    const std::int64_t room = m_request.maxOutputHeight - (s.m_slicesHeight + s.bandRows());
    const std::int64_t rows = std::min(room, newRows);
    const auto edge = room < 1 ? std::nullopt : s.sliceStartRow(s.m_mergeDirection, C, m_match->deltaY);
    if (room < 1 || !edge || rows < 1) {
        s.m_bands = previousBands;
        if (room < 1)
            return outcome(Result::heightLimit, m_match, Path::heightLimit);
        ++s.m_matchNotFoundCount;
        return outcome(Result::noNewRows, m_match, Path::alignmentFailed);
    }
    if (s.m_mergeDirection == Direction::appendFromTop)
        s.insertSlice(C, *edge - rows, rows, true);
    else
        s.insertSlice(C, *edge, rows, false);
    s.m_timings.slice = lap(m_clock) - s.m_timings.preview;
    s.m_appendedEdgeBand = s.enteringBand();
    s.m_lastRaster = C;
    s.m_lastRefusedRaster.reset();
    s.m_changedInPlaceRows = {0, 0};
    s.m_lastMatch = *m_match;
    s.m_lastMatch->deltaY = int(rows);
    s.m_lastDisplacement = m_match->deltaY;
    s.m_matchNotFoundCount = 0;
    ++s.m_acceptedFrameCount;
    s.m_cachedMergedImage.reset();
    s.refreshOutputHeight();
    if (rows < newRows)
        return outcome(Result::heightLimitPartly, m_match, Path::heightLimit, int(rows));
    return outcome(Result::appended, m_match, m_path, int(rows));
}

ScrollingCaptureStitchUpdate
ScrollingCaptureStitcher::AppendDecision::outcome(Result r, const std::optional<Match>& match, Path path,
                                                  std::optional<int> rows) {
    using O = ScrollingCaptureStitchOutcome;
    const bool render = m_request.renderMergedImage;
    switch (r) {
    case Result::sameScreen: {
        ScrollingCaptureAlignmentDebugInfo info;
        info.path = Path::duplicateBoundary;
        info.usedVisionEstimate = V.has_value();
        info.confidence = 1.0;
        return m_s.currentUpdate(O::of(Kind::ignoredNoMovement), render, sameScreenProvesStandstill(), info);
    }
    case Result::sameScreenMatched: {
        auto info = m_s.debugInfo(match, Path::duplicateBoundary, V, std::nullopt);
        if (!match)
            info.confidence = 1.0;
        return m_s.currentUpdate(O::of(Kind::ignoredNoMovement), render, sameScreenProvesStandstill(), info);
    }
    case Result::notFound:
        return m_s.currentUpdate(O::of(Kind::ignoredAlignmentFailed), render, false,
                                 m_s.debugInfo(std::nullopt, Path::alignmentFailed, V, std::nullopt));
    case Result::contradicted:
    case Result::weak:
        return m_s.currentUpdate(O::of(Kind::ignoredAlignmentFailed), render, false,
                                 m_s.debugInfo(match, Path::alignmentFailed, V, match->deltaY));
    case Result::noNewRows: {
        auto info = m_s.debugInfo(match, Path::alignmentFailed, V, std::nullopt);
        info.confidence = 0;
        return m_s.currentUpdate(O::of(Kind::ignoredAlignmentFailed), render, false, info);
    }
    case Result::heightLimit:
        return m_s.currentUpdate(O::of(Kind::reachedHeightLimit), render, false,
                                 m_s.debugInfo(match, Path::heightLimit, V, std::nullopt));
    case Result::heightLimitPartly:
        return m_s.currentUpdate(O::of(Kind::reachedHeightLimit), render, false,
                                 m_s.debugInfo(match, Path::heightLimit, V, rows));
    case Result::appended:
        return m_s.currentUpdate(O::appended(*rows), render, false, m_s.debugInfo(match, path, V, rows));
    }
    return m_s.currentUpdate(O::of(Kind::ignoredAlignmentFailed), render, false, std::nullopt);
}
