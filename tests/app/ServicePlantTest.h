// A plant database with the facility North and the collector "Lab Link",
// and a SQLite laboratory database as its source with the program IN at
// INLET: what the tests of the service as a process start from.
#pragma once

#include "source/LimsFixture.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace limsbridge::testing {

class ServicePlantTest : public ::testing::Test {
protected:
    static constexpr int kCollector = 3;

    //! A fixture deriving from this one calls it first and returns when
    //! IsSkipped() or HasFatalFailure().
    void SetUp() override;
    void TearDown() override;

    PlantDb& plant() { return m_env->plant(); }
    //! The service's settings for an import every `minutes` minutes, the
    //! first at once, from midnight of `defaultLastRun` on, with one attempt
    //! at each database and no pause; saved to the configuration file.
    void configureMinutelyService(int minutes, const QDate& defaultLastRun);
    //! Runs the service until its first import has told the journal how it
    //! went, then ends it; everything it wrote on standard error.
    QString standardErrorOfOneImport();

    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<LimsFixture> m_lims;
};

} // namespace limsbridge::testing
