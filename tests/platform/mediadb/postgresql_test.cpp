/* What is of PostgreSQL only: several writers, lost connections, rights. */
#include "cluster.h"
#include "fixture.h"
#include "support/process.h"

namespace zano::mediadb {
namespace {

class PostgresqlTest : public MediaDatabaseTest {
  protected:
    PostgresqlTest() : MediaDatabaseTest(Cluster::get().newDatabase()) {}

    /* `count` songs of a folder, each batch visible at once. */
    static void index(const std::string &location, const std::string &folder, int count) {
        auto catalogue = openCatalogue(location);
        for (int done = 0; done < count;) {
            catalogue->begin();
            for (const int end = std::min(count, done + 40); done < end; ++done) {
                Song made = song(folder + std::to_string(done), "T" + std::to_string(done));
                made.artist = "Artist " + std::to_string(done % 7);
                catalogue->putSong(made);
            }
            catalogue->commit();
        }
        catalogue->finish({});
    }
};

/* They share artists, and each sets anchors while others still write. */
TEST_F(PostgresqlTest, SeveralIndexersOfDifferentFoldersDoNotDisturbEachOther) {
    constexpr int kIndexers = 5;
    process::runAtOnce(kIndexers, [this](int indexer) {
        index(location(), "/music/" + std::to_string(indexer) + "/", 400);
        return 0;
    });
    auto catalogue = openCatalogue(location());
    EXPECT_EQ(catalogue->songCount(), kIndexers * 400);
    EXPECT_NO_THROW(catalogue->check());
    EXPECT_EQ(MediaInfoDBGetCount(0, "DISTINCT artist", nullptr, 0, 0), 7);
    const auto all =
        rows(nullptr, "year desc, album, disc, track, title, artist, genre, path, duration");
    ASSERT_EQ(all.size(), 5U * 400);
    catalogue->finish({});
    const auto deep = rows(
        nullptr, "year desc, album, disc, track, title, artist, genre, path, duration", {1700, 50});
    EXPECT_EQ(deep, std::vector<std::string>(all.begin() + 1700, all.begin() + 1750));
}

/* Each of them goes through the songs in another order, and all add to the same artists. */
TEST_F(PostgresqlTest, SeveralIndexersOfOneFolderTakeTurns) {
    constexpr int kIndexers = 4;
    constexpr int kSongs = 120;
    openCatalogue(location()).reset();
    process::runAtOnce(kIndexers, [this](int indexer) {
        auto catalogue = openCatalogue(location());
        for (int batch = 0; batch < 5; ++batch) {
            catalogue->begin();
            for (int i = 0; i < kSongs; ++i) {
                const int number =
                    (i * (indexer % 2 == 0 ? 1 : kSongs - 1) + 30 * indexer) % kSongs;
                Song made = song("/music/" + std::to_string(number), "T" + std::to_string(batch));
                made.artist = "Artist " + std::to_string((number + batch) % 7);
                catalogue->putSong(made);
            }
            catalogue->removeSong("/music/" + std::to_string(10 * indexer + batch));
            catalogue->commit();
        }
        catalogue->finish({});
        return 0;
    });
    EXPECT_NO_THROW(openCatalogue(location())->check());
    EXPECT_EQ(static_cast<int>(rows(nullptr, "path").size()),
              MediaInfoDBGetCount(0, "*", nullptr, 0, 0));
}

/* What is said to users and logs. */
TEST_F(PostgresqlTest, NoErrorShowsAPassword) {
    const char *addresses[] = {
        "postgres://me:secret@host/music",
        "postgresql://me:secret@/music?host=/nonexistent",
        "postgresql://me:sec%zzret@/music?host=/nonexistent",
        "postgresql://me:secret@[::1/music",
        "postgresql://me@/music?host=/nonexistent&password=secret",
        "postgresql://me@/music?host=/nonexistent&password=secret&nonsense=secret",
    };
    for (const std::string address : addresses) {
        setSetting(address);
        const std::string words = rows(nullptr, nullptr)[0];
        EXPECT_EQ(words.substr(0, 7), "failed:") << address;
        EXPECT_EQ(words.find("sec"), std::string::npos) << words;
        EXPECT_EQ(withoutPassword(address, address).find("sec"), std::string::npos) << address;
    }
    EXPECT_EQ(withoutPassword(location(), location()), location()) << "there is none";
}

/* Several batches of rows are still at the server when it goes away. */
TEST_F(PostgresqlTest, ALostConnectionIsAnErrorAndTheNextQueryHasAnother) {
    index(location(), "/music/", 1200);
    EXPECT_EQ(rows(nullptr, "path").size(), 1200U);
    MEDIA_DB_RESULT *result = MediaInfoDBOpen(0, "*", nullptr, nullptr, "path", 0, 0, 0);
    ASSERT_NE(result, nullptr) << KLIBCErrTextGet();
    auto record = std::make_unique<ZANO_MEDIA_INFO>();
    ASSERT_EQ(MediaInfoDBGet(result, record.get()), 0);
    Cluster::get().endConnections();
    while (MediaInfoDBGet(result, record.get()) == 0) {
    }
    EXPECT_EQ(KLIBCErrGet(), KLIB_ERR_DATABASE_FAILED);
    EXPECT_NE(std::string(KLIBCErrTextGet()), "");
    EXPECT_EQ(MediaInfoDBGet(result, record.get()), -1) << "and stays at its end";
    MediaInfoDBClose(result);
    EXPECT_EQ(rows(nullptr, "path").size(), 1200U);
}

TEST_F(PostgresqlTest, AQueryThatFailsSpoilsNoOther) {
    index(location(), "/music/", 10);
    for (const Page page : {Page{}, Page{0, 20}}) {
        const auto search = [&] { return rows("title ilike '%t%'", "path", page); };
        EXPECT_EQ(search().size(), 10U);
        Cluster::run(location(), "ALTER TABLE zano.songs RENAME TO away");
        EXPECT_EQ(search()[0].substr(0, 7), "failed:");
        Cluster::run(location(), "ALTER TABLE zano.away RENAME TO songs");
        EXPECT_EQ(search().size(), 10U);
        EXPECT_EQ(rows(nullptr, "path").size(), 10U);
    }
}

/* What all paths begin with is left out of a statement. */
TEST_F(PostgresqlTest, AStatementForFormerSongsIsNotAnswered) {
    index(location(), "/music/", 10);
    const auto songsOfMusic = [] { return rows("path like '/music/%'", "path", {0, 50}); };
    EXPECT_EQ(songsOfMusic().size(), 10U);
    index(location(), "/other/", 5);
    EXPECT_EQ(songsOfMusic().size(), 10U);
    EXPECT_EQ(MediaInfoDBGetCount(MEDIA_TABLE_SONGS, "*", "path like '/music/%'", 0, 0), 10);
}

/* The grants that the documentation names, and no more. */
TEST_F(PostgresqlTest, AReaderNeedsNoRightButToRead) {
    index(location(), "/music/", 10);
    Cluster::run(location(),
                 "DROP ROLE IF EXISTS music_reader; CREATE ROLE music_reader LOGIN; GRANT USAGE ON "
                 "SCHEMA zano TO "
                 "music_reader; GRANT SELECT ON ALL TABLES IN SCHEMA zano TO music_reader");
    const std::string database = Cluster::run(location(), "SELECT current_database()");
    setSetting(Cluster::get().address(database, "music_reader"));
    EXPECT_EQ(rows("title ilike '%T%'", "lower(title)").size(), 10U);
    EXPECT_EQ(rows("lower(title)='t1'", "path").size(), 1U);
    // As a role is whose rights are older than the table.
    Cluster::run(location(), "REVOKE SELECT ON zano.grams FROM music_reader");
    index(location(), "/music/a", 1);
    EXPECT_EQ(rows("title ilike '%nowhere%' or title ilike '%T%'", "path", {0, 20}).size(), 11U);
    EXPECT_EQ(MediaInfoDBDelete(MEDIA_TABLE_PLAYLISTS, "/music/x.m3u"), -1);
    EXPECT_EQ(KLIBCErrGet(), KLIB_ERR_DATABASE_OPEN) << KLIBCErrTextGet();
    setSetting(location());
    Cluster::run(location(), "DROP OWNED BY music_reader; DROP ROLE music_reader");
}

TEST_F(PostgresqlTest, WhatIsNoMediaDatabaseIsRefusedAndLeftAlone) {
    EXPECT_EQ(rows(nullptr, nullptr)[0].substr(0, 7), "failed:");
    EXPECT_EQ(KLIBCErrGet(), KLIB_ERR_DATABASE_OPEN) << "nothing was made yet";
    EXPECT_EQ(Cluster::run(location(), "SELECT count(*) FROM pg_namespace WHERE nspname='zano'"),
              "0")
        << "reading made tables";
    openCatalogue(location()).reset();
    const std::pair<const char *, int> cases[] = {
        {"UPDATE zano.state SET value=99 WHERE name='schema'", KLIB_ERR_DATABASE_VERSION},
        {"DELETE FROM zano.state WHERE name='schema'", KLIB_ERR_DATABASE_OPEN}};
    for (const auto &[sql, code] : cases) {
        Cluster::run(location(), sql);
        EXPECT_EQ(rows(nullptr, nullptr)[0].substr(0, 7), "failed:") << sql;
        EXPECT_EQ(KLIBCErrGet(), code) << sql << KLIBCErrTextGet();
        EXPECT_THROW(openCatalogue(location()), DatabaseError) << sql;
    }
    setSetting("postgresql://zano@/nowhere?host=/nonexistent");
    EXPECT_EQ(MediaInfoDBOpen(0, "*", nullptr, nullptr, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(KLIBCErrGet(), KLIB_ERR_DATABASE_OPEN) << KLIBCErrTextGet();
}

}  // namespace
}  // namespace zano::mediadb
