import { lazy, Suspense, useCallback, useEffect, useState } from 'react';
import type { HistoryRecord } from '../library/history_record';
import { useWorkflowStore } from '../studio/workspace/store';
import { preloadScreens } from './loadable_screen';
import { SCREENS } from './screens';
import { useAutoSave } from './frame/auto_save';
import { runMenuAction } from './frame/frame_actions';
import { createFrameStore, FrameStoreContext, useFrame, useFrameStore } from './frame_store';
import { RecordContextMenu } from './frame/RecordContextMenu';
import { Sidebar } from './frame/Sidebar';
import { useHistoryRequests, useStartUp } from './start_up';
import { StudioArea } from './frame/StudioArea';
import { STUDIO_SCREENS } from './frame/studio_route';

// Shown only when a newer release is offered, so it loads then.
const UpdateDialog = lazy(() => import('./update/UpdateDialog').then((module) => ({ default: module.UpdateDialog })));

interface FrameProps {
  // Start-up work the entry began before the first render.
  startUp?: Promise<HistoryRecord | null>;
}

// The auto-save follows every keystroke; in a component of its own, so that
// a keystroke does not render the frame and the sidebar again.
function AutoSave() {
  useAutoSave();
  return null;
}

// The page's single screen: the sidebar, and the main area with the studio
// or one of the views. The studio stays mounted behind a view, so a running
// generation goes on.
function Frame({ startUp }: FrameProps) {
  const frame = useFrameStore();
  const view = useFrame((state) => state.view);
  const menu = useFrame((state) => state.menu);
  const updateOffered = useFrame((state) => state.updateInfo?.available === true);
  const contentType = useWorkflowStore((state) => state.contentType);
  const currentStep = useWorkflowStore((state) => state.currentStep);
  const ready = useFrame((state) => state.ready);
  useStartUp(startUp);
  useHistoryRequests();
  // Once the first creation shows, the other screens' code loads, so that
  // a first opening shows as soon as a later one.
  useEffect(() => {
    if (!ready) return;
    const preloading = new AbortController();
    void preloadScreens([...Object.values(STUDIO_SCREENS), ...Object.values(SCREENS)], preloading.signal);
    return () => preloading.abort();
  }, [ready]);
  const closeMenu = useCallback(() => frame.setState({ menu: null }), [frame]);
  const Screen = view === null ? undefined : SCREENS[view];

  return (
    <div className="frame">
      <AutoSave />
      <Sidebar />
      <main className="main-area ts-main-background">
        <div hidden={view !== null} className="studio">
          <StudioArea contentType={contentType} currentStep={currentStep} />
        </div>
        {Screen && <Screen />}
      </main>
      {menu && (
        <RecordContextMenu
          menu={menu}
          onClose={closeMenu}
          onAction={(action, record) => runMenuAction(frame, action, record)}
        />
      )}
      {updateOffered && (
        <Suspense fallback={null}>
          <UpdateDialog />
        </Suspense>
      )}
    </div>
  );
}

export function App({ startUp }: FrameProps) {
  const [frame] = useState(createFrameStore);
  return (
    <FrameStoreContext.Provider value={frame}>
      <Frame startUp={startUp} />
    </FrameStoreContext.Provider>
  );
}
