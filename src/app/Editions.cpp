/*
 * Builds the two editions the programs run as. The multi-model one has its own dialog baud list,
 * user-defined timing and diagnostic buttons; the single-model one has fixed baud lists and
 * neither feature. Each is made once, on its first request, into a function-local static, so the
 * returned reference stays valid for the rest of the program.
 */
#include "Editions.h"
#include "Identification.h"

namespace {

// The lists are built on first use (the protocol's functions), since an
// edition may be asked for during another file's static initialisation.
QStringList TwelveBauds()
{
    return protocol::Rs232BaudsUpTo115200();
}

Edition MakeMultiModel()
{
    Edition e;
    e.Caption = QStringLiteral("Veltaro");
    e.UtilityVersion = QStringLiteral("3.00");
    e.ClosePrompt = QStringLiteral("Close the Veltaro ?");
    e.MakerNoticePrefix = QStringLiteral("Copyright (c) ");
    e.MakerNoticeSuffix = QStringLiteral(" Inc.");
    e.AboutMakerNotice = QStringLiteral("Copyright (c) Veskora Inc. All rights reserved.");
    e.MultiModel = true;
    e.HasUserDefinedTiming = true;
    e.HasDiagnosticButtons = true;
    // The editions open on different pages: 0 here, 1 for the single-model edition.
    e.StartPage = 0;
    e.DialogBaudLabel = QStringLiteral("module's Baud");
    e.DialogBauds = protocol::AllRs232Bauds();
    e.AboutTitle = QStringLiteral("Veltaro");
    e.AboutTitlePointSize = 18;
    e.AboutShowsModelList = true;
    return e;
}

Edition MakeSingleModel()
{
    Edition e;
    e.Caption = QStringLiteral("R-2416 Utility");
    e.UtilityVersion = QStringLiteral("2.06");
    e.ClosePrompt = QStringLiteral("Close the R-2416 Utility ?");
    e.MakerNoticePrefix = QStringLiteral("(c) ");
    e.MakerNoticeSuffix = QString();
    e.AboutMakerNotice = QStringLiteral("(c) Veskora Inc.");
    e.MultiModel = false;
    e.HasUserDefinedTiming = false;
    e.HasDiagnosticButtons = false;
    // Fixes the RS-232 list to the same list the baud dialog offers. The multi-model edition
    // leaves FixedRs232Bauds at Edition's default.
    e.FixedRs232Bauds = TwelveBauds();
    e.StartPage = 1;
    e.DialogBaudLabel = QStringLiteral("R-2416 Baud");
    e.DialogBauds = TwelveBauds();
    e.AboutTitle = QStringLiteral("R-2416 Utility");
    e.AboutTitlePointSize = 20;
    e.AboutShowsModelList = false;
    return e;
}

} // namespace

const Edition &MultiModelEdition()
{
    // Initialised on the first call rather than at load, as the lists above need. C++ runs that
    // initialisation once even when first calls overlap.
    static const Edition e = MakeMultiModel();
    return e;
}

const Edition &SingleModelEdition()
{
    static const Edition e = MakeSingleModel();
    return e;
}
