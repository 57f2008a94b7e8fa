/*
 * Joins the filter record in the application state to the Browser: one function judges an entry by
 * its record, the other installs or removes that judge together with the display settings that
 * depend on it.
 */
#include "app/participant_filter.h"

#include "app/app_state.h"
#include "app/participant_match.h"
#include "browser/browser_settings.h"

namespace app {

bool FilterAccepts(Fileblock* fileblock, int /*key_number*/, RecordRef ref, const std::string& /*key*/) {
  club::ParticipantRecord record;
  RecordRead(fileblock, ref, record.Bytes());
  // The read's status is tested first, so a buffer that was not filled is never matched.
  return IsamSuccess && PassesFilter(State().filter_record, record);
}

void SetFiltering(bool on) {
  browser::BrowserSettings& settings = browser::Settings();
  if (on) {
    browser::SetBrowserFilter(FilterAccepts);
    settings.scroll_bar_on = false;
    settings.keep_range_ends = false;
  } else {
    browser::ClearBrowserFilter();
    settings.scroll_bar_on = true;
    settings.keep_range_ends = !NetworkInUse();
  }
}

}  // namespace app
