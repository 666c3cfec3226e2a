import { createContext, useContext } from 'react';
import { createStore, useStore, type StoreApi } from 'zustand';
import { getLocalActiveHistoryId } from '../library/history';
import type { HistoryRow } from '../library/history_record';
import type { UpdateCheckResult } from './update/update_shell';
import type { FrameView } from './frame/navigation';

export interface ContextMenuState {
  record: HistoryRow;
  x: number;
  y: number;
}

// The frame's own state; lost on reload.
export interface FrameState {
  // The open view; null shows the studio.
  view: FrameView | null;
  activeHistoryId: string;
  // The workspace shows a record opened from the history: no creation entry is highlighted.
  recordSelected: boolean;
  navCollapsed: boolean;
  menu: ContextMenuState | null;
  dark: boolean;
  // The record left active by the previous run is back in the workspace; the
  // auto-save waits for it, so a blank start never overwrites that record.
  ready: boolean;
  // The update flow: the last check that found a release, whether a check or
  // an install runs, and the texts shown to the user.
  updateInfo: UpdateCheckResult | null;
  checkingUpdate: boolean;
  installingUpdate: boolean;
  updateMessage: string;
  updateProgress: string;
}

export type FrameStore = StoreApi<FrameState>;

// One store per mounted frame, so a new frame starts from the stored active record.
export function createFrameStore(): FrameStore {
  return createStore<FrameState>()(() => ({
    view: null,
    activeHistoryId: getLocalActiveHistoryId(),
    recordSelected: false,
    navCollapsed: false,
    menu: null,
    dark: false,
    ready: false,
    updateInfo: null,
    checkingUpdate: false,
    installingUpdate: false,
    updateMessage: '',
    updateProgress: '',
  }));
}

export const FrameStoreContext = createContext<FrameStore | null>(null);

export function useFrameStore(): FrameStore {
  const store = useContext(FrameStoreContext);
  if (!store) throw new Error('the frame store is used outside the frame');
  return store;
}

export function useFrame<T>(selector: (state: FrameState) => T): T {
  return useStore(useFrameStore(), selector);
}
