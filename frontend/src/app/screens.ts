import type { FrameView } from './frame/navigation';
import { loadableScreen, type LoadableScreen } from './loadable_screen';

// The views of the main area. None of them shows at start, so each one's
// code loads apart, after the first paint or when first opened; a view
// whose screen is not built yet shows nothing.
export const SCREENS: Partial<Record<FrameView, LoadableScreen>> = {
  history: loadableScreen(() => import('./views/HistoryView')),
  settings: loadableScreen(() => import('./settings/SettingsScreen')),
  trends: loadableScreen(() => import('./views/TrendsView')),
  videoParser: loadableScreen(() => import('./views/VideoToolView')),
};
