import { createElement, useEffect, useState, type ComponentType } from 'react';
import { afterNextPaint } from '../shared/ui/dialogs';

// A screen whose code loads apart from the first screen's: nothing shows
// while it loads, and once its code is in, the screen renders in the same
// commit as the click that opened it. React's lazy under <Suspense> held
// every first opening back by its reveal delay (300 ms), before the
// screen's first call could leave.
export type LoadableScreen = ComponentType & { load(): Promise<void> };

export function loadableScreen(importer: () => Promise<{ default: ComponentType }>): LoadableScreen {
  let loaded: ComponentType | undefined;
  let loading: Promise<void> | null = null;
  const load = () => {
    // A failed load is tried again at the next opening.
    loading ??= importer().then(
      (module) => {
        loaded = module.default;
      },
      (error: unknown) => {
        loading = null;
        console.error('A screen failed to load:', error);
      },
    );
    return loading;
  };
  function Screen() {
    const [, setLoads] = useState(0);
    useEffect(() => {
      if (loaded) return;
      let mounted = true;
      void load().then(() => {
        if (mounted) setLoads((count) => count + 1);
      });
      return () => {
        mounted = false;
      };
    }, []);
    return loaded ? createElement(loaded) : null;
  }
  return Object.assign(Screen, { load });
}

// Loads the screens' code one after another, each after a paint, so that
// the work the user sees goes first. It stops once the page that asked for
// it has gone.
export async function preloadScreens(screens: LoadableScreen[], signal: AbortSignal): Promise<void> {
  for (const screen of screens) {
    if (signal.aborted) return;
    await afterNextPaint();
    if (signal.aborted) return;
    await screen.load();
  }
}
