import { createContext, useContext } from 'react';
import type { EditTarget } from '../ai_edits';
import type { ImageView } from '../entry_images';

// What the cards of step 2 share with the step: its running state, the
// image marks, and the dialogs it opens.
export interface EditorTools {
  running: boolean;
  images: ImageView;
  isGenerating(key: string): boolean;
  hasFailed(key: string): boolean;
  setFailed(key: string, failed: boolean): void;
  openEditDialog(target: EditTarget): void;
  openImagePromptDialog(index: number): void;
  cover: CoverState;
}

export interface CoverState {
  busy: boolean;
  error: string;
  showBrief: boolean;
  setShowBrief(showBrief: boolean): void;
  draw(): void;
}

export const EditorToolsContext = createContext<EditorTools | null>(null);

export function useEditorTools(): EditorTools {
  const tools = useContext(EditorToolsContext);
  if (!tools) throw new Error('The outline cards are used outside step 2.');
  return tools;
}
