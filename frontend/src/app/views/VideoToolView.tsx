import { VideoToolScreen } from '../../video/components/VideoToolScreen';
import { useFrameStore } from '../frame_store';
import { handOffParsedVideo } from '../hand_offs/hand_offs';

// The video tools inside the frame: a parsed video sent on opens a new
// content video or short drama at step 1.
export default function VideoToolView() {
  const frame = useFrameStore();
  return <VideoToolScreen onUseVideo={(handOff) => handOffParsedVideo(frame, handOff)} />;
}
