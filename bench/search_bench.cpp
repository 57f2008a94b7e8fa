// F4's search by example over N participants, beside SQLite answering the same question
// from the same rows in the same run.
//
// Ours: the participant a search lands on (app/example_search.h) -- the first match, in
// the Class index from the first entry of the example's class, of an example that
// matches nobody, as F4 is mostly used to find out. Two ways: the walk once round the
// whole Class index (FindByWalk, the search as it was: every record read), and the
// narrowest index range the example allows (FindFirstMatch). The examples:
//   last_name  a last-name prefix no one has (the Last Name index range is empty)
//   city       a city prefix no one has (the City index)
//   class      only a first name: no field with an index of its own but the class, so
//              the records of one class (a quarter of them) are read
//   found      a whole last name and first name that exist (the one match)
// SQLite: a table of the same rows (id = RecordRef), indexes on last name, city and club
// (NOCASE, so that LIKE 'X%' can use them) and on class, and the query
//   SELECT id FROM p WHERE class = ? AND category = ? AND last LIKE ? AND first LIKE ?
//     AND city LIKE ? ORDER BY id LIMIT 1
// with the example's patterns ('%' for an empty one). Its time is sqlite_ms; the ratio
// ours/sqlite (below 1: ours is faster).
//
// The fileblock is built once per size (records stored, then the five indexes rebuilt)
// in a temporary directory and stays open with its pages cached, as in a program that
// has been running; SQLite gets our pool's budget of page cache (64 MiB).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/example_search.h"
#include "participant/participant.h"
#include "participant/participant_fields.h"
#include "store/isam.h"
#include "testing/temp_dir.h"

namespace {

constexpr std::array<std::string_view, 20> kSyllables = {
    "BA", "KO", "RI", "TE", "MU", "SA", "LO", "NI", "DE", "VA",
    "GU", "PE", "TO", "MI", "RA", "CE", "JO", "LU", "FE", "HA"};
constexpr std::array<std::string_view, 12> kFirstNames = {
    "JOHN", "MARIE", "ANDRE", "CHLOE", "JOSE", "PETER", "ANNE", "HANS", "NINA", "PAUL", "MARY", "LEE"};
constexpr std::array<std::string_view, 10> kCities = {
    "REGINA", "QUEBEC", "TROIS-RIVIERES", "MONTREAL", "TORONTO", "SASKATOON", "KINGSTON", "OTTAWA",
    "PERTH", "HALIFAX"};
constexpr std::array<std::string_view, 6> kClubs = {
    "PRAIRIE BOWMEN", "ARCHERS DE L EST", "NORTHERN ARROWS", "FLECHE D OR", "RIDEAU BOWMEN", ""};

// Participant i: a last name of five syllables spelling i in base 20 (all distinct below
// 3,200,000), the rest picked by i's bits.
participant::ParticipantRecord Participant(std::uint32_t i) {
  participant::ParticipantRecord r;
  std::string last;
  for (std::uint32_t n = i, k = 0; k < 5; ++k, n /= 20) last += kSyllables[n % 20];
  const std::uint32_t h = i * 2654435761u;
  r.SetLastName(last);
  r.SetFirstName(kFirstNames[(h >> 4) % kFirstNames.size()]);
  r.SetCity(kCities[(h >> 8) % kCities.size()]);
  r.SetHomeClub(kClubs[(h >> 12) % kClubs.size()]);
  r.SetCategory(static_cast<std::uint8_t>((h >> 16) % 4));
  r.SetClass(static_cast<std::uint8_t>((h >> 20) % 4));
  const int total = static_cast<int>(h % 2001);
  r.SetTotalScore(static_cast<std::int16_t>(total));
  r.SetTotalText(participant::TotalText(total));
  return r;
}

struct Sqlite {
  sqlite3* db = nullptr;
  ~Sqlite() { sqlite3_close(db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
      sqlite3_free(error);
    }
  }
};

// One size's fileblock, open, and the same rows in SQLite.
struct Club {
  testing_support::TempDir dir;
  Fileblock* fileblock = nullptr;
  Sqlite sqlite;
  bool ok = false;
};

std::unique_ptr<Club> Build(std::uint32_t count) {
  auto club = std::make_unique<Club>();
  const std::string name = club->dir.File("Arch");
  if (!participant::CreateParticipantFileblock(name)) return club;
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  if (!IsamSuccess) return club;
  for (std::uint32_t i = 0; i < count; ++i) {
    RecordRef ref = 0;
    const participant::ParticipantRecord record = Participant(i);
    RecordInsert(fb, ref, record.Bytes());
    if (!IsamSuccess) return club;
  }
  FileblockClose(fb);
  if (!participant::RebuildParticipantFiles(name)) return club;
  FileblockOpen(club->fileblock, name, false, false, false, false);
  if (!IsamSuccess) return club;

  Sqlite& s = club->sqlite;
  sqlite3_open(club->dir.File("sqlite.db").c_str(), &s.db);
  s.Exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; PRAGMA cache_size=-65536;");
  s.Exec("CREATE TABLE p(id INTEGER PRIMARY KEY, last TEXT, first TEXT, city TEXT, class INTEGER,"
         " category INTEGER, club TEXT)");
  s.Exec("BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(s.db, "INSERT INTO p VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (std::uint32_t i = 0; i < count; ++i) {
    const participant::ParticipantRecord r = Participant(i);
    const std::string last = r.LastName(), first = r.FirstName(), city = r.City(), home = r.HomeClub();
    sqlite3_bind_int64(insert, 1, i + 1);  // the RecordRef the record got
    sqlite3_bind_text(insert, 2, last.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, city.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 5, r.Class());
    sqlite3_bind_int(insert, 6, r.Category());
    sqlite3_bind_text(insert, 7, home.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  s.Exec("COMMIT");
  s.Exec("CREATE INDEX by_last ON p(last COLLATE NOCASE); CREATE INDEX by_city ON p(city COLLATE NOCASE);"
         " CREATE INDEX by_class ON p(class); CREATE INDEX by_club ON p(club COLLATE NOCASE); ANALYZE;");
  club->ok = true;
  return club;
}

Club& ClubOf(std::uint32_t count) {
  static std::map<std::uint32_t, std::unique_ptr<Club>> clubs;
  auto& club = clubs[count];
  if (!club) {
    StartRecordStore(0, 10000, 0);
    club = Build(count);
  }
  return *club;
}

struct Example {
  const char* what;
  participant::ParticipantRecord record;
};

Example MakeExample(int which, std::uint32_t count) {
  participant::ParticipantRecord e;
  switch (which) {
    case 0: e.SetLastName("ZZ"); return {"last_name", e};
    case 1: e.SetCity("XYZ"); return {"city", e};
    case 2: e.SetFirstName("QQ"); return {"class", e};
    default: {
      const participant::ParticipantRecord p = Participant(count / 2);
      e.SetLastName(p.LastName());
      e.SetFirstName(p.FirstName());
      e.SetCategory(p.Category());
      e.SetClass(p.Class());
      return {"found", e};
    }
  }
}

std::string Like(const std::string& pattern) { return pattern + "%"; }

// SQLite's answer and its time in seconds.
double SqliteSearch(Club& club, const participant::ParticipantRecord& e, std::int64_t& id) {
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(club.sqlite.db,
                     "SELECT id FROM p WHERE class = ? AND category = ? AND last LIKE ? AND first LIKE ?"
                     " AND city LIKE ? ORDER BY id LIMIT 1",
                     -1, &query, nullptr);
  const std::string last = Like(e.LastName()), first = Like(e.FirstName()), city = Like(e.City());
  const auto start = std::chrono::steady_clock::now();
  sqlite3_bind_int(query, 1, e.Class());
  sqlite3_bind_int(query, 2, e.Category());
  sqlite3_bind_text(query, 3, last.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(query, 4, first.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(query, 5, city.c_str(), -1, SQLITE_TRANSIENT);
  id = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_finalize(query);
  return seconds;
}

// state.range(0): participants; range(1): the example; range(2): 1 the walk, 0 the ranges.
void BM_SearchBesideSqlite(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  Club& club = ClubOf(count);
  if (!club.ok) {
    state.SkipWithError("the fileblock could not be built");
    return;
  }
  const Example example = MakeExample(static_cast<int>(state.range(1)), count);
  const bool walk = state.range(2) == 1;
  state.SetLabel(std::string(example.what) + (walk ? " walk" : " ranges"));
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const app::SearchResult result = walk ? app::FindByWalk(club.fileblock, example.record, nullptr)
                                          : app::FindFirstMatch(club.fileblock, example.record, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    std::int64_t id = 0;
    theirs += SqliteSearch(club, example.record, id);
    const RecordRef found = result.outcome == app::SearchResult::Outcome::kFound ? result.ref : 0;
    if (result.outcome == app::SearchResult::Outcome::kStopped || found != id) {
      state.SkipWithError("the answers differ");
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = benchmark::Counter(1000 * ours / n);
  state.counters["sqlite_ms"] = benchmark::Counter(1000 * theirs / n);
  state.counters["ours/sqlite"] = benchmark::Counter(ours / theirs);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int count : {100000, 1000000}) {
    b->Args({count, 0, 1});  // the walk, for comparison
    for (int example = 0; example < 4; ++example) b->Args({count, example, 0});
  }
}

BENCHMARK(BM_SearchBesideSqlite)->Apply(Sizes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
