import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { FrameView } from './frame/navigation';

// The views of the main area. None of them shows at start, so each is
// loaded when first opened; a view whose screen is not built yet shows nothing.
export const SCREENS: Partial<Record<FrameView, LazyExoticComponent<ComponentType>>> = {
  history: lazy(() => import('./views/HistoryView')),
  settings: lazy(() => import('./settings/SettingsScreen')),
  trends: lazy(() => import('./views/TrendsView')),
  videoParser: lazy(() => import('./views/VideoToolView')),
};
