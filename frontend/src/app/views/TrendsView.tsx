import type { TrendItem } from '../../shared/bridge/commands/trends';
import { TrendsScreen } from '../../trends/components/TrendsScreen';
import { useFrameStore } from '../frame_store';
import { handOffTrendItem } from '../hand_offs/hand_offs';

// The trends screen inside the frame: an item used as inspiration opens a
// new creation at step 1.
export default function TrendsView() {
  const frame = useFrameStore();
  return <TrendsScreen onUseItem={(item: TrendItem, sourceName: string) => handOffTrendItem(frame, item, sourceName)} />;
}
